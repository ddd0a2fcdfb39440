// SPDX-License-Identifier: GPL-2.0-or-later
// The program's entry point: the command line, the frontend it asks for, and the session on it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/export.h"
#include "app/frontends.h"
#include "app/keep/kept_games.h"
#include "app/link.h"
#include "app/options.h"
#include "app/process_start.h"
#include "app/replay_stack.h"
#include "app/session.h"
#include "app/verify.h"
#include "console/error_report.h"
#include "console/exit_status.h"
#include "platform/devices.h"
#include "platform/frontend.h"
#include "platform/recording/recording.h"
#include "platform/recording/recording_reader.h"
#include "platform/replay/recording_machine.h"
#include "platform/replay/replay_machine.h"
#include "platform/shared/quoted_text.h"
#include "platform/shared/screen_dump.h"

namespace app {
namespace {

// Shown beside the page while the question waits, in the frontends that have room for it: the
// question itself says nothing of the keys. Plain ASCII and under 80 columns, so that every
// terminal and window title shows it whole.
constexpr const char* kQuestionHint =
    "N Enter: keys | F G H steer (--modern-keys: arrows too) | Q at SEI MORTO ends";

struct Outcome {
  int status = 0;
  std::string message;  // for stderr, once the display is handed back
};

// Writes all of `text` to stdout and flushes it. A failed write (a full disk, a closed pipe) is the
// program's failure: status 2 and a line for stderr.
Outcome writeOut(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) {
    return {};
  }
  return {console::kExitRefused,
          std::string("slivo: cannot write the output: ") + std::strerror(errno)};
}

// A recording read whole, or the message that says why it cannot be. `follow`: read as it is
// written, waiting at its end for more.
std::unique_ptr<platform::RecordingReader> open(const std::string& path,
                                                Outcome& refusal,
                                                bool follow = false) {
  platform::RecordingError error;
  auto reader = platform::RecordingReader::open(path, error, follow);
  if (!reader)
    refusal = {console::kExitRefused, "slivo: " + platform::quoted(path) + ": " + error.text()};
  return reader;
}

// --verify FILE: the report on stdout as it is found, status 3 when a check did not hold. The file
// is opened once and read once, as it is replayed: a pipe or a FIFO is read like a file, and what
// is reported is what was replayed.
Outcome verify(const std::string& path) {
  Outcome outcome;
  if (path.empty())
    return {console::kExitRefused, "slivo: --verify needs a file name, not an empty one"};
  auto reader = open(path, outcome);
  if (!reader) return outcome;  // refused before anything is printed
  int writeError = 0;
  const Verification verification = verifyRecording(
      std::move(reader),
      [&writeError](std::string_view line) {
        if (std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
            std::fflush(stdout) == 0) {
          return true;
        }
        writeError = errno;
        return false;
      },
      [&writeError] {
        return std::string("slivo: cannot write the output: ") + std::strerror(writeError);
      });
  outcome = {verification.status, verification.message};
  if (!verification.warning.empty()) {
    outcome.message =
        verification.warning + (outcome.message.empty() ? "" : "\n") + outcome.message;
  }
  return outcome;
}

// --link FILE [--page URL]: the link on stdout, one line.
Outcome shareLink(const Options& o) {
  const std::string page = o.page.value_or(SLIVO_PAGE_URL);
  if (auto fault = pageAddressFault(page)) {
    return {console::kExitRefused,
            "slivo: " + (o.page ? *fault : "this build's page is not an address: " + *fault)};
  }
  if (o.linkFile->empty())
    return {console::kExitRefused, "slivo: --link needs a file name, not an empty one"};
  std::string error;
  const std::optional<std::string> made = linkOfFile(*o.linkFile, page, error);
  if (!made) return {console::kExitRefused, "slivo: " + error};
  return writeOut(*made + "\n");
}

// --scores [--last]: the kept games, each replayed before it is listed; a file that does not hold
// is left out with its line on stderr.
Outcome scores(const Options& o) {
  const std::string path = keep::defaultFolder();
  std::string error;
  auto folder = keep::Folder::open(path, false, error);
  if (!folder) {
    struct stat status {};
    // Nothing kept yet is no fault.
    if (path.empty() || ::lstat(path.c_str(), &status) != 0) {
      return writeOut(o.lastRuns ? "No games kept yet: the last runs hold no finished game.\n"
                                 : "No games kept yet: the best games are listed here once "
                                   "played.\n");
    }
    return {console::kExitEnded, error};
  }
  const keep::Table table = folder->read();
  Outcome outcome = writeOut(keep::formatTable(table, o.lastRuns));
  std::string refusals;
  for (const std::string& line : table.refusals)
    refusals += (refusals.empty() ? "" : "\n") + line;
  outcome.message =
      refusals + (refusals.empty() || outcome.message.empty() ? "" : "\n") + outcome.message;
  return outcome;
}

// `--play best:N` and `--play last`: the file of a kept game (a file of that name is reached as
// ./best:N), and for best:N the first frame of its game in that file. Nothing for any other name.
std::optional<std::string> keptFile(const std::string& name,
                                    Outcome& refusal,
                                    std::optional<std::int64_t>& gameStart) {
  std::size_t rank = 0;
  if (name != "last") {
    const std::string digits = name.starts_with("best:") ? name.substr(5) : std::string();
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    rank = static_cast<std::size_t>(std::stoi(digits));
  }
  std::string error;
  auto folder = keep::Folder::open(keep::defaultFolder(), false, error);
  if (!folder) {
    refusal = {console::kExitRefused,
               "slivo: --play " + platform::quoted(name) + ": no games are kept (slivo --scores)"};
    return std::string();
  }
  const keep::Table table = folder->read();
  if (rank == 0 && name == "last") {
    if (!table.runs.empty()) return folder->path() + "/" + table.runs.back().file;
  } else {
    const std::vector<keep::KeptGame> best = keep::bestGames(table, keep::kBestGames);
    if (rank >= 1 && rank <= best.size()) {
      gameStart = best[rank - 1].startFrame;
      return folder->path() + "/" + best[rank - 1].file;
    }
  }
  refusal = {console::kExitRefused, "slivo: --play " + platform::quoted(name) +
                                        ": no such kept game (slivo --scores lists them)"};
  return std::string();
}

// The line the program ends with about the run it kept.
std::string keptLine(const keep::RunFile& run,
                     int games,
                     std::int32_t best,
                     const keep::Table& table) {
  if (auto failure = run.failure()) return *failure;
  if (games == 0) return "slivo: kept this run, with no game over (slivo --scores --last)";
  std::string line = "slivo: kept " + std::to_string(games) + (games == 1 ? " game" : " games") +
                     "; best " + std::to_string(best);
  const std::vector<keep::KeptGame> top = keep::bestGames(table, keep::kBestGames);
  for (std::size_t i = 0; i < top.size(); ++i) {
    if (top[i].file == run.name()) {
      line += ", " + keep::ordinal(i + 1) + " of your best";
      break;
    }
  }
  return line + " (slivo --scores)";
}

// The frontend the command line asks for, from the table of frontends.
std::unique_ptr<console::Machine> makeFrontend(const Frontend& frontend,
                                               const platform::FrontendOptions& options) {
  if (frontend.open == nullptr) {
    throw console::ProgramEnd{console::kExitRefused, std::string("slivo: this build has no ") +
                                                         frontend.name + " frontend (it needs " +
                                                         frontend.needs + ")"};
  }
  return frontend.open(options);
}

Outcome run(const Options& o) {
  Session session;
  std::optional<std::int64_t> keptGameStart;
  if (o.playFile) {
    if (o.playFile->empty())
      return {console::kExitRefused, "slivo: --play needs a file name, not an empty one"};
    Outcome refusal;
    if (isLink(*o.playFile)) {
      // Read whole and checked before the frontend starts: a bad link is one line on a plain
      // terminal.
      if (o.follow) return {console::kExitRefused, "slivo: --follow goes with a file, not a link"};
      std::string error;
      std::optional<std::string> text = recordingOfLink(*o.playFile, error);
      if (!text) return {console::kExitRefused, "slivo: " + error};
      session.replay = std::make_unique<platform::RecordingReader>(
          std::make_unique<platform::TextSource>(std::move(*text)), "the link");
      session.watching = app::makeReplayStack;
      if (!session.replay->readHeader()) {
        return {console::kExitRefused, "slivo: the link: " + session.replay->error().text()};
      }
    } else {
      const std::optional<std::string> kept = keptFile(*o.playFile, refusal, keptGameStart);
      if (refusal.status != 0) return refusal;
      session.replay = open(kept.value_or(*o.playFile), refusal, o.follow);
      session.watching = app::makeReplayStack;
      if (!session.replay) return refusal;
    }
    // A file's end line is read from its tail, so that the replay's keys know the last frame from
    // the start; a pipe's and a followed file's is known once the replay reaches it.
    session.knownEnd = session.replay->endLineAhead();
  }
  const console::Pace userPace = o.speed ? console::Pace::perSecond(*o.speed) : console::Pace{};
  session.pace = userPace;
  session.settings.modernKeys = o.modernKeys;
  // A replay's clock runs at the recorded pace; --speed then only changes how fast it is shown.
  const console::Pace gamePace = session.replay ? session.replay->pace() : userPace;

  // An existing file is refused before the frontend starts, so that the refusal is a plain line on
  // a plain terminal; the file itself is made only once the frontend is up, so that a frontend that
  // cannot start leaves nothing behind (and, with --force, empties nothing).
  if (o.recordFile) {
    if (o.recordFile->empty())
      return {console::kExitRefused, "slivo: --record needs a file name, not an empty one"};
    std::error_code ignored;
    if (std::filesystem::is_directory(*o.recordFile, ignored)) {
      return {console::kExitRefused, "slivo: " + platform::quoted(*o.recordFile) +
                                         ": that is a folder; --record needs a file name"};
    }
    if (!o.force && std::filesystem::symlink_status(*o.recordFile, ignored).type() !=
                        std::filesystem::file_type::not_found) {
      return {console::kExitRefused, "slivo: " + platform::quoted(*o.recordFile) +
                                         ": the file exists (--force overwrites it)"};
    }
    std::filesystem::path folder = std::filesystem::path(*o.recordFile).parent_path();
    if (folder.empty()) folder = ".";
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
      return {console::kExitRefused, "slivo: " + platform::quoted(*o.recordFile) +
                                         ": cannot create: " + std::strerror(errno)};
    }
  }

  // A FIFO is opened before the frontend starts: opening one creates nothing that a frontend that
  // cannot start would leave behind, and one that nobody reads is refused as a plain line.
  std::unique_ptr<std::ostream> recordFile;
  if (o.recordFile && o.force) {
    std::error_code ignored;
    if (std::filesystem::is_fifo(*o.recordFile, ignored)) {
      std::string error;
      recordFile = platform::openRecordingFile(*o.recordFile, o.force, error);
      if (!recordFile)
        return {console::kExitRefused, "slivo: " + platform::quoted(*o.recordFile) + ": " + error};
    }
  }

  // Declared before the frontend, which shows it for as long as it is open.
  platform::NoteLine note;
  // A replay's answer is already typed; its place is for the replay's own line.
  if (!session.replay) {
    session.onQuestion = [&note](bool waiting) { note.set(waiting ? kQuestionHint : ""); };
  }
  platform::FrontendOptions frontendOptions;
  frontendOptions.note = &note;
  frontendOptions.pace = o.speed || !session.replay ? userPace : gamePace;
  frontendOptions.devices.sound = !o.mute && (o.sound || std::getenv("SSH_CONNECTION") == nullptr);
  frontendOptions.openDevices = platform::kChosenDevices;
  frontendOptions.breakStops = session.replay != nullptr;
  frontendOptions.window = {o.fullscreen, o.squarePixels, o.integerScale};
  frontendOptions.headless.gamePace = gamePace;
  const Frontend* chosen = findFrontend(o.frontend);  // a name parseOptions took

  Outcome outcome;
  std::string dump;
  {
    std::unique_ptr<console::Machine> frontend = makeFrontend(*chosen, frontendOptions);
    if (o.recordFile && !recordFile) {
      std::string error;
      recordFile = platform::openRecordingFile(*o.recordFile, o.force, error);
      if (!recordFile)
        return {console::kExitRefused, "slivo: " + platform::quoted(*o.recordFile) + ": " + error};
    }
    std::optional<platform::StreamLineSink> recordLines;
    if (recordFile) {
      session.record = &recordLines.emplace(*recordFile);
      session.recordName = *o.recordFile;
    }
    // A run played by a person is kept, streamed as --record streams, whatever else is recorded.
    // Keeping never ends the game: what fails is told at the end.
    std::unique_ptr<keep::Folder> folder;
    std::unique_ptr<keep::RunFile> kept;
    std::unique_ptr<platform::LineSink> tee;
    std::string keepWarning;
    int keptGames = 0;
    std::int32_t keptBest = 0;
    if (!o.noKeep && !session.replay && !chosen->printsPage) {
      folder = keep::Folder::open(keep::defaultFolder(), true, keepWarning);
      if (folder) kept = folder->startRun(keepWarning);
      // Pruning replays every kept run, so it waits for the end: the game starts at once.
      if (kept) {
        if (session.record != nullptr) {
          tee = kept->teeWith(*session.record);
          session.record = tee.get();
        } else {
          session.record = &kept->lines();
          session.recordName = folder->path() + "/" + kept->name();
        }
        session.onGameOver = [&](const GameOver& over, const game::GameState&) {
          keptGames = over.number;
          keptBest = std::max(keptBest, over.score);
        };
      }
    }
    session.at = o.at;
    session.stopAtSeek = o.at && chosen->printsPage;
    // A kept game is watched from its own start, playing; --at names a frame of the file instead,
    // and the screen dump is the whole run's as ever.
    if (keptGameStart && !o.at && !chosen->printsPage) {
      session.at = SeekPosition{SeekPosition::Kind::kFrame, *keptGameStart};
      session.pauseAtSeek = false;
    }
    // A replay shown live takes the viewer's keys, its status on the note line.
    SeekControl seekControl;
    if (!chosen->printsPage) {
      session.controls = makeReplayControls;
      session.seeking = &seekControl;
      // Half of each frame's wait goes to the scout: the frame shown keeps its pace.
      session.scout = makeScoutingWaits;
      session.scoutSetup.seconds = 0.5 / frontendOptions.pace.framesPerSecond();
    }
    session.statusLine = &note;
    session.shownPace = frontendOptions.pace;
    const SessionResult result = runSession(*frontend, std::move(session));
    outcome = {result.status, result.message};
    if (kept) {
      tee.reset();  // its last line written through
      keep::Table table = folder->read();
      folder->prune(table);
      keepWarning = keptLine(*kept, keptGames, keptBest, table);
    }
    if (!keepWarning.empty())
      outcome.message += (outcome.message.empty() ? "" : "\n") + keepWarning;
    if (!result.warning.empty()) {
      outcome.message = result.warning + (outcome.message.empty() ? "" : "\n") + outcome.message;
    }
    // A recording found malformed as it is read prints only what is wrong with it.
    if (chosen->printsPage && result.status != console::kExitRefused) {
      dump = platform::screenDump(result.page, result.cursor);
    }
  }  // the frontend hands the terminal back here, before anything is printed

  if (!dump.empty()) {
    const Outcome written = writeOut(dump);
    if (written.status != 0) {
      if (outcome.status == 0) outcome.status = written.status;
      outcome.message += (outcome.message.empty() ? "" : "\n") + written.message;
    }
  }
  return outcome;
}

// --export OUT: a capture of the replay, with a progress bar on a terminal's stderr.
Outcome exportCapture(const Options& o) {
  if (isLink(*o.playFile)) {
    return {console::kExitRefused,
            "slivo: --export takes a recording file, not a link (slivo --play LINK replays it)"};
  }
  ExportRequest request;
  request.recording = *o.playFile;
  request.output = *o.exportFile;
  request.from = o.from;
  request.to = o.to;
  request.at = o.at;
  if (o.size) request.settings.width = o.size->first, request.settings.height = o.size->second;
  request.settings.squarePixels = o.squarePixels;
  request.force = o.force;
  request.progress = isatty(STDERR_FILENO) != 0;
  const ExportResult result = exportRecording(request);
  return {result.status, result.message};
}

// What --version says this build has.
std::string builtIn() {
  std::string frontends;
  for (const std::string& name : builtFrontendNames())
    frontends += (frontends.empty() ? "" : ", ") + name;
  return "frontends: " + frontends + "\nsound: " + platform::toneDriverNames() +
         "\ngamepads: " + platform::gamepadDriverNames() +
         "\ncaptures: " + platform::builtCaptureNames() + "\n";
}

// Every line the program writes on stderr starts with its name. The frontends and the replay name
// it in their messages; the console's reports (*Break, an error report) are the game's own text, as
// the screen showed it, and get it here.
std::string withProgramName(const std::string& message) {
  std::string out;
  std::size_t start = 0;
  while (start <= message.size()) {
    std::size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    const std::string_view line(message.data() + start, end - start);
    if (!line.starts_with("slivo: ")) out += "slivo: ";
    out.append(line);
    out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace
}  // namespace app

int main(int argc, char** argv) {
  using namespace app;
  std::string error;
  if (!prepareProcess(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return console::kExitRefused;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  auto options = parseOptions(args, builtFrontendNames(), error);
  if (!options) {
    std::fprintf(stderr, "slivo: %s\n", error.c_str());
    return console::kExitRefused;
  }
  Outcome outcome;
  try {
    if (options->help) {
      outcome = writeOut(usageText());
    } else if (options->version) {
      outcome = writeOut(versionText(SLIVO_VERSION, builtIn()));
    } else if (options->scores) {
      outcome = scores(*options);
    } else if (options->exportFile) {
      outcome = exportCapture(*options);
    } else if (options->linkFile) {
      outcome = shareLink(*options);
    } else if (options->verifyFile) {
      outcome = verify(*options->verifyFile);
    } else {
      outcome = run(*options);
    }
  } catch (const console::ProgramEnd& end) {
    // A frontend that could not start, having changed nothing.
    outcome = {end.status, end.message};
  }
  if (!outcome.message.empty()) std::fputs(withProgramName(outcome.message).c_str(), stderr);
  std::fflush(stdout);
  return outcome.status;
}
