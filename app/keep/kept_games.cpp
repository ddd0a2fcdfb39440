// SPDX-License-Identifier: GPL-2.0-or-later
// The folder of kept games. Everything in it is reached through the folder's descriptor without
// following links, since anyone who can plant a file there may plant a link too.
#include "app/keep/kept_games.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <istream>
#include <streambuf>
#include <string_view>
#include <utility>

#include "app/verify.h"
#include "platform/recording/recording_reader.h"
#include "platform/replay/flushed_lines.h"
#include "platform/shared/quoted_text.h"

namespace app::keep {
namespace {

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The order of runs: their start, then the process number (not zero-padded in the name).
bool runBefore(const std::string& a, const std::string& b) {
  const std::string_view sa(a), sb(b);
  if (sa.substr(0, 15) != sb.substr(0, 15)) return sa.substr(0, 15) < sb.substr(0, 15);
  const std::string_view pa = sa.substr(16, sa.size() - 16 - 6);
  const std::string_view pb = sb.substr(16, sb.size() - 16 - 6);
  if (pa.size() != pb.size()) return pa.size() < pb.size();
  return pa < pb;
}

// A game better than another: the higher score, then the earlier game.
bool better(const KeptGame& a, const KeptGame& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.run != b.run) return a.run < b.run;
  return a.number < b.number;
}

// Reads at most `limit` bytes of `fd`, which it closes: a file that grows while it is read (a live
// run, or a planted one) costs no more than that.
class BoundedFile final : public std::streambuf {
 public:
  BoundedFile(int fd, std::int64_t limit) : fd_(fd), left_(limit) {}
  ~BoundedFile() override { ::close(fd_); }
  BoundedFile(const BoundedFile&) = delete;
  BoundedFile& operator=(const BoundedFile&) = delete;

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (left_ <= 0) return traits_type::eof();
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(left_, static_cast<std::int64_t>(buffer_.size())));
    ssize_t n;
    do {
      n = ::read(fd_, buffer_.data(), want);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return traits_type::eof();
    left_ -= n;
    setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  int fd_;
  std::int64_t left_;
  std::array<char, 65536> buffer_{};
};

class BoundedStream final : public std::istream {
 public:
  BoundedStream(int fd, std::int64_t limit) : std::istream(nullptr), buffer_(fd, limit) {
    rdbuf(&buffer_);
  }

 private:
  BoundedFile buffer_;
};

// The run's own file: each line in one write; the first failure is kept, and what it left of its
// line cut off, so that the file stays whole up to its last line.
class KeptLines final : public platform::LineSink {
 public:
  explicit KeptLines(int fd) : fd_(fd) {}
  ~KeptLines() override {
    ::close(fd_);  // releases the lock
  }
  KeptLines(const KeptLines&) = delete;
  KeptLines& operator=(const KeptLines&) = delete;

  void put(std::string_view text) {
    if (error_ != 0 || text.empty()) return;
    // The folder deleted under the game: deleting it forgets, and the writes keep nothing.
    error_ = platform::appendWholeLines(fd_, text, whole_);
  }
  int error() const { return error_; }

  bool writeLine(std::string_view line) override {
    const int reason = errno;
    put(line);
    errno = reason;
    return true;  // keeping never ends the game
  }

 private:
  int fd_;
  off_t whole_ = 0;
  int error_ = 0;
};

// Each line to the --record file, whose failure is the run's, and to the kept file.
class TeeLines final : public platform::LineSink {
 public:
  TeeLines(platform::LineSink& primary, KeptLines& kept) : primary_(primary), kept_(kept) {}
  bool writeLine(std::string_view line) override {
    kept_.put(line);
    return primary_.writeLine(line);
  }

 private:
  platform::LineSink& primary_;
  KeptLines& kept_;
};

class KeptRunFile final : public RunFile {
 public:
  KeptRunFile(int fd, std::string name, std::string path)
      : lines_(fd), name_(std::move(name)), path_(std::move(path)) {}
  platform::LineSink& lines() override { return lines_; }
  std::unique_ptr<platform::LineSink> teeWith(platform::LineSink& primary) override {
    return std::make_unique<TeeLines>(primary, lines_);
  }
  std::optional<std::string> failure() const override {
    if (lines_.error() == 0) return std::nullopt;
    return "slivo: " + platform::quoted(path_) + ": cannot keep this run (" +
           std::strerror(lines_.error()) +
           "); the game went on, the file holds it up to its last " + "whole line";
  }
  const std::string& name() const override { return name_; }

 private:
  KeptLines lines_;
  std::string name_;
  std::string path_;
};

// The reason a folder entry is not a run's file that may be read: a link, not a plain file, not
// the user's own, too large. Nothing for one that may.
std::optional<std::string> refusedEntry(const struct stat& status) {
  if (S_ISLNK(status.st_mode)) return "a symbolic link; not followed";
  if (!S_ISREG(status.st_mode)) return "not a plain file; not read";
  if (status.st_uid != ::geteuid()) return "not your own file; not read";
  if (status.st_size > kMaxBytes) return "larger than 64 MiB; not read";
  return std::nullopt;
}

}  // namespace

std::string defaultFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/slivo/games";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/slivo/games";
  return {};
}

bool isRunName(const std::string& name) {
  const std::string_view n(name);
  if (n.size() < 15 + 1 + 1 + 6 || !n.ends_with(".slivo")) return false;
  return allDigits(n.substr(0, 8)) && n[8] == '-' && allDigits(n.substr(9, 6)) && n[15] == '-' &&
         allDigits(n.substr(16, n.size() - 16 - 6)) && n.size() - 16 - 6 <= 10;
}

std::vector<KeptGame> bestGames(const Table& table, std::size_t count) {
  std::vector<KeptGame> games;
  for (const KeptRun& run : table.runs) {
    if (!run.held) continue;
    games.insert(games.end(), run.games.begin(), run.games.end());
  }
  std::sort(games.begin(), games.end(), better);
  if (games.size() > count) games.resize(count);
  return games;
}

std::vector<bool> runsKept(const Table& table) {
  std::vector<bool> kept(table.runs.size(), false);
  const std::size_t n = table.runs.size();
  for (std::size_t i = n > kLastRuns ? n - kLastRuns : 0; i < n; ++i)
    kept[i] = true;
  for (const KeptGame& game : bestGames(table, kBestGames))
    kept[game.run] = true;
  return kept;
}

std::string ordinal(std::size_t n) {
  const char* suffix = "th";
  if (n % 100 < 11 || n % 100 > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

// Without printf, which the page would carry for the lengths in its table alone.
std::string formatLength(double seconds) {
  const auto whole = static_cast<std::int64_t>(seconds);
  const auto twoDigits = [](std::int64_t n) {
    std::string text = std::to_string(n);
    return text.size() < 2 ? "0" + text : text;
  };
  if (whole >= 3600)
    return std::to_string(whole / 3600) + ":" + twoDigits(whole / 60 % 60) + ":" +
           twoDigits(whole % 60);
  return twoDigits(whole / 60) + ":" + twoDigits(whole % 60);
}

std::string formatTable(const Table& table, bool last) {
  std::vector<KeptGame> games;
  if (last) {
    // A line a run, its best game, the newest run first.
    const std::size_t n = table.runs.size();
    for (std::size_t i = n; i > (n > kLastRuns ? n - kLastRuns : 0); --i) {
      const KeptRun& run = table.runs[i - 1];
      if (!run.held || run.games.empty()) continue;
      games.push_back(*std::min_element(run.games.begin(), run.games.end(), better));
    }
  } else {
    games = bestGames(table, kBestGames);
  }
  if (games.empty()) {
    return last ? "No games kept yet: the last runs hold no finished game.\n"
                : "No games kept yet: the best games are listed here once played.\n";
  }
  std::string text = "rank  score  passes   length  date and time        file\n";
  for (std::size_t i = 0; i < games.size(); ++i) {
    const KeptGame& game = games[i];
    const std::string& f = game.file;  // YYYYMMDD-HHMMSS-PID.slivo
    const std::string when = f.substr(0, 4) + "-" + f.substr(4, 2) + "-" + f.substr(6, 2) + " " +
                             f.substr(9, 2) + ":" + f.substr(11, 2) + ":" + f.substr(13, 2);
    char line[200];
    std::snprintf(line, sizeof line, "%4zu %6d %7lld %8s  %s  ", i + 1, game.score,
                  static_cast<long long>(game.passes), formatLength(game.seconds).c_str(),
                  when.c_str());
    text += line + f + " game " + std::to_string(game.number) + "\n";
  }
  return text;
}

std::optional<std::string> verifyRun(int fd, const std::string& name, KeptRun& run) {
  auto reader = std::make_unique<platform::RecordingReader>(
      std::make_unique<BoundedStream>(fd, kMaxBytes), name);
  if (!reader->readHeader()) return reader->error().text();
  const double perSecond = reader->pace().framesPerSecond();
  reader->limitFrames(kMaxFrames);
  std::string last;
  std::vector<std::int64_t> starts;  // [N - 1]: game N's first frame
  const Verification verification = verifyRecording(
      std::move(reader),
      [&](std::string_view line) {
        long long number = 0, passes = 0, score = 0;
        const std::string text(line);
        if (std::sscanf(text.c_str(), "game %lld: %lld passes, score %lld", &number, &passes,
                        &score) == 3) {
          run.games.push_back(KeptGame{run.file, 0, static_cast<int>(number), passes,
                                       static_cast<std::int32_t>(score),
                                       static_cast<double>(passes) / perSecond});
        } else {
          last = text;
        }
        return true;
      },
      [] { return std::string(); },
      [&](int number, std::int64_t frame) {
        if (static_cast<std::size_t>(number) == starts.size() + 1) starts.push_back(frame);
      });
  for (KeptGame& game : run.games) {
    if (game.number >= 1 && static_cast<std::size_t>(game.number) <= starts.size())
      game.startFrame = starts[static_cast<std::size_t>(game.number - 1)];
  }
  if (verification.status == 0) {
    // The recorder writes a check at every game over: a game without its check is not proved.
    long long checks = 0;
    const std::size_t at = last.find("checks: all ");
    if (at != std::string::npos) checks = std::atoll(last.c_str() + at + 12);
    if (checks >= static_cast<long long>(run.games.size())) {
      run.held = true;
      return std::nullopt;
    }
    run.games.clear();
    return "its games are not proved by check lines";
  }
  run.games.clear();
  if (!verification.message.empty()) {
    // "slivo: 'NAME': line N: what" as the replay says it; the line names the file itself.
    std::string message = verification.message;
    const std::string prefix = "slivo: " + platform::quoted(name) + ": ";
    if (message.starts_with(prefix)) message.erase(0, prefix.size());
    return message;
  }
  // The last lines end with the one that says which check did not hold.
  const std::size_t cut = last.rfind('\n', last.size() >= 2 ? last.size() - 2 : 0);
  std::string reason = cut == std::string::npos ? last : last.substr(cut + 1);
  while (!reason.empty() && reason.back() == '\n')
    reason.pop_back();
  return reason + " (longer than " + std::to_string(kMaxFrames) + " frames, or edited)";
}

std::unique_ptr<Folder> Folder::open(const std::string& path, bool create, std::string& error) {
  const std::string where = platform::quoted(path);
  if (path.size() < 2 || path.front() != '/') {
    error = "slivo: games are not kept: no home folder (set HOME or XDG_STATE_HOME)";
    return nullptr;
  }
  // Above slivo/games the path is the user's own (a home may well be a link); the two folders of
  // ours are made and opened without following links.
  const std::string games = path.substr(path.rfind('/') + 1);
  const std::string parent = path.substr(0, path.rfind('/'));
  const std::string slivo = parent.substr(parent.rfind('/') + 1);
  const std::string state = parent.substr(0, parent.rfind('/'));
  if (create) {
    std::string made;
    std::size_t at = 1;
    while (at <= state.size()) {
      const std::size_t next = state.find('/', at);
      made = state.substr(0, next == std::string::npos ? state.size() : next);
      ::mkdir(made.c_str(), 0700);
      if (next == std::string::npos) break;
      at = next + 1;
    }
  }
  const int stateFd =
      ::open(state.empty() ? "/" : state.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (stateFd < 0) {
    error = "slivo: games are not kept: " + where + ": " + std::strerror(errno);
    return nullptr;
  }
  int fd = stateFd;
  for (const std::string& part : {slivo, games}) {
    if (create) ::mkdirat(fd, part.c_str(), 0700);
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int reason = errno;
    ::close(fd);
    if (next < 0) {
      error = "slivo: games are not kept: " + where + ": " +
              (reason == ELOOP || reason == ENOTDIR ? std::string("not a folder of ours (a link?)")
                                                    : std::string(std::strerror(reason)));
      return nullptr;
    }
    fd = next;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid()) {
    ::close(fd);
    error = "slivo: games are not kept: " + where + ": not your own folder";
    return nullptr;
  }
  // Games are the player's alone.
  if ((status.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    ::close(fd);
    error =
        "slivo: games are not kept: " + where + ": cannot make it private: " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<Folder>(new Folder(fd, path));
}

Folder::~Folder() {
  ::close(fd_);
}

Table Folder::read() const {
  Table table;
  std::vector<std::string> names;
  const int listFd = ::dup(fd_);
  if (listFd < 0) return table;
  ::lseek(listFd, 0, SEEK_SET);
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return table;
  }
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (isRunName(name)) names.push_back(std::move(name));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), runBefore);
  if (names.size() > kMaxRunsRead) names.erase(names.begin(), names.end() - kMaxRunsRead);

  for (const std::string& name : names) {
    const std::string shown = "kept game " + platform::quoted(name);
    struct stat status {};
    if (::fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;  // just pruned
    if (auto refused = refusedEntry(status)) {
      table.refusals.push_back("slivo: " + shown + ": " + *refused);
      continue;
    }
    // Never blocking: what was a file a moment ago may be a FIFO now.
    const int fd =
        ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      if (errno != ENOENT) {
        table.refusals.push_back("slivo: " + shown + ": " +
                                 (errno == ELOOP ? std::string("a symbolic link; not followed")
                                                 : std::string(std::strerror(errno))));
      }
      continue;
    }
    if (::fstat(fd, &status) != 0 || refusedEntry(status)) {
      table.refusals.push_back("slivo: " + shown + ": " +
                               refusedEntry(status).value_or("cannot be read"));
      ::close(fd);
      continue;
    }
    KeptRun run;
    run.file = name;
    const std::size_t index = table.runs.size();
    if (auto reason = verifyRun(fd, name, run)) {
      table.refusals.push_back("slivo: " + shown + ": " + *reason +
                               "; its games are left out of the table");
    }
    for (KeptGame& game : run.games)
      game.run = index;
    table.runs.push_back(std::move(run));
  }
  return table;
}

int Folder::prune(const Table& table) const {
  const std::vector<bool> kept = runsKept(table);
  int removed = 0;
  for (std::size_t i = 0; i < table.runs.size(); ++i) {
    if (kept[i]) continue;
    const std::string& name = table.runs[i].file;
    const int fd =
        ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat status {};
    // A live run holds its lock; a run that is not a plain file of ours is not ours to remove.
    if (::fstat(fd, &status) == 0 && !refusedEntry(status) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::unlinkat(fd_, name.c_str(), 0) == 0) {
      ++removed;
    }
    ::close(fd);
  }
  return removed;
}

std::unique_ptr<RunFile> Folder::startRun(std::string& error) const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string name = std::string(stamp) + "-" + std::to_string(::getpid()) + ".slivo";
  const std::string path = path_ + "/" + name;
  const int fd = ::openat(fd_, name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    error = "slivo: " + platform::quoted(path) + ": cannot keep this run: " + std::strerror(errno);
    return nullptr;
  }
  // Held while the run lives, so that no pruning removes it; given back when the file is closed.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = "slivo: " + platform::quoted(path) + ": cannot keep this run: " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // A file size limit fails the write (EFBIG), which is told at the end, rather than killing the
  // program with the terminal in the game's modes.
  std::signal(SIGXFSZ, SIG_IGN);
  return std::make_unique<KeptRunFile>(fd, name, path);
}

}  // namespace app::keep
