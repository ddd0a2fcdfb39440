// SPDX-License-Identifier: GPL-2.0-or-later
// The export: checks, a first headless run that finds the recording's length, the capture run,
// and the output put in place.
#include "app/export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "app/replay_stack.h"
#include "app/session.h"
#include "console/exit_status.h"
#include "platform/capture/capture_machine.h"
#include "platform/headless/headless_frontend.h"
#include "platform/recording/recording_reader.h"
#include "platform/shared/end_signals.h"
#include "platform/shared/quoted_text.h"

namespace app {
namespace {

// Exports a recording by playing it twice. Cheap checks on the request come first, then a headless
// playback yields the frame count, the pace and the frame of each game over, which turn the
// requested positions into a span of frames. A second playback feeds that span to a sink writing a
// temporary file, which is renamed over the output as the last step. Refusals travel back as a
// status and a message, and once the temporary exists the failure returns go through a helper that
// removes it.
ExportResult refused(const std::string& message) {
  return {console::kExitRefused, "slivo: " + message};
}

std::string knownExtensions() {
  std::string text;
  const auto kinds = platform::captureKinds();
  // The first kind gets no separator and the last gets " or ", so three kinds read "A, B or C".
  // Testing i == 0 first keeps a lone kind free of " or ".
  for (std::size_t i = 0; i < kinds.size(); ++i)
    text += (i == 0 ? "" : i + 1 == kinds.size() ? " or " : ", ") + std::string(kinds[i].extension);
  return text;
}

// The temporary file beside `output`, made empty; its name, or nothing with errno set.
std::optional<std::string> makeTemporary(const std::string& output) {
  const std::filesystem::path path(output);
  // The temporary must sit in the output's own folder, because rename cannot cross filesystems.
  // For "out.x" the template is ".out.x.XXXXXX.part", whose leading dot hides it from plain
  // listings.
  std::string base = ".";
  base += path.filename().string();
  base += ".XXXXXX.part";
  const std::string name = (path.parent_path() / base).string();
  // mkstemps writes the chosen name over the X's, so it needs a writable, NUL-terminated copy.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  // The 5 is the length of ".part", the suffix after the X's; change both together.
  const int fd = mkstemps(buffer.data(), 5);
  if (fd < 0) return std::nullopt;
  // Made as any new file would be, not private as mkstemps makes it.
  const mode_t mask = umask(0);
  // umask can only be read by setting it, so the old value goes back at once. The mask belongs to
  // the whole process. With a mask of 022 the file gets mode 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  return std::string(buffer.data());
}

// The progress of the capture run on stderr: shown once the work has taken a second, redrawn at
// most ten times a second, and cleared at the end.
class ProgressBar {
 public:
  // A total of at least 1 keeps the divisions in at() defined for a recording of no frames.
  ProgressBar(bool on, std::string name, std::int64_t total)
      : on_(on), name_(std::move(name)), total_(std::max<std::int64_t>(1, total)) {}
  ~ProgressBar() {
    if (shown_) std::fputs("\r\x1b[K", stderr);
  }
  void at(std::int64_t frame) {
    // Only every 64th frame gets as far as reading the clock, which keeps the cost per frame low.
    if (!on_ || (frame & 63) != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - drawn_ < std::chrono::milliseconds(100))
      return;
    drawn_ = now;
    shown_ = true;
    constexpr int kWidth = 30;
    // Clamping to the total keeps filled at 30 or less, so the count of dots cannot go negative
    // before its cast to size_t. Frame 640 of 1920 gives 10 marks and 33%.
    const std::int64_t done = std::min(frame, total_);
    const int filled = static_cast<int>(done * kWidth / total_);
    std::fprintf(stderr, "\rslivo: exporting %s [%s%s] %3d%%", name_.c_str(),
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(),
                 static_cast<int>(done * 100 / total_));
    std::fflush(stderr);
  }

 private:
  bool on_;
  std::string name_;
  std::int64_t total_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point drawn_{};
  bool shown_ = false;
};

}  // namespace

ExportResult exportRecording(const ExportRequest& request) {
  const std::string& output = request.output;
  const std::string shown = platform::quoted(output);
  if (output.empty()) return refused("--export needs a file name, not an empty one");
  // The overloads taking an error code do not throw; an output that does not exist yet is simply
  // not a directory.
  std::error_code ignored;
  if (std::filesystem::is_directory(output, ignored))
    return refused(shown + ": that is a folder; --export needs a file name");
  const platform::CaptureKind* kind = platform::findCaptureKind(output);
  if (kind == nullptr) {
    return refused(shown + ": --export writes " + knownExtensions() + ", chosen by the extension");
  }
  if (kind->open == nullptr) {
    return refused(shown + ": " + kind->extension + " is not in this build (it needs " +
                   kind->needs + ")");
  }
  if (kind->onePicture && (request.from || request.to)) {
    return refused(std::string("--from and --to do not go with a picture (") + kind->extension +
                   "); --at names its frame");
  }
  if (!kind->onePicture && request.at) {
    return refused(std::string("--at goes with a picture; ") + kind->extension +
                   " takes --from and --to");
  }
  // symlink_status looks at the link itself, so even a dangling link counts as existing. A status
  // that cannot be read is not not_found either, and is refused too.
  if (!request.force && std::filesystem::symlink_status(output, ignored).type() !=
                            std::filesystem::file_type::not_found) {
    return refused(shown + ": the file exists (--force overwrites it)");
  }
  // A bare file name has an empty parent path, which stands for the current folder. Creating an
  // entry needs both write and search permission there; asking now spares a full playback before
  // the refusal.
  std::filesystem::path folder = std::filesystem::path(output).parent_path();
  if (folder.empty()) folder = ".";
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    return refused(shown + ": cannot create: " + std::strerror(errno));
  if (request.recording.empty()) return refused("--play needs a file name, not an empty one");
  // The kind's module, before any work: a missing or broken one is one line, as a refusal.
  std::string unavailable;
  if (!kind->ready(unavailable)) return refused(shown + ": " + unavailable);

  // The recording's length, from a run of its own: the span is checked against it before the
  // output is made, and the progress counts towards it.
  auto open = [&](ExportResult& refusal) {
    platform::RecordingError error;
    auto reader = platform::RecordingReader::open(request.recording, error);
    if (!reader) refusal = refused(platform::quoted(request.recording) + ": " + error.text());
    return reader;
  };
  ExportResult refusal;
  std::int64_t frames = 0;
  console::Pace pace;
  std::vector<std::int64_t> gameOvers;  // the frame of each game over, in order
  {
    Session session;
    session.replay = open(refusal);
    session.watching = app::makeReplayStack;
    if (!session.replay) return refusal;
    session.replay->readHeader();
    platform::HeadlessFrontend frontend(session.replay->pace());
    // Copied out before the session is moved into the run below, because frameOf needs the pace
    // after this block has ended.
    pace = session.replay->pace();
    session.onGameOver = [&gameOvers](const GameOver& over, const game::GameState&) {
      gameOvers.push_back(over.frame);
    };
    const SessionResult result = runSession(frontend, std::move(session));
    // These two statuses end the export here; any other goes on with the frames that were played.
    if (result.status == console::kExitRefused || result.status == console::kExitDiverged)
      return {result.status, result.message};
    frames = result.frames;
  }
  // A position as a frame of this recording, now that its length and game overs are known.
  std::string unknown;
  // Returns a frame without checking it against the recording's length, which is done once the
  // span is complete. An absent option gives `otherwise`.
  auto frameOf = [&](const std::optional<SeekPosition>& position, const char* option,
                     std::int64_t otherwise) -> std::int64_t {
    if (!position) return otherwise;
    switch (position->kind) {
      case SeekPosition::Kind::kFrame:
        return position->value;
      case SeekPosition::Kind::kTime:
        return frameAtTime(position->value, pace);
      case SeekPosition::Kind::kEnd:
        return frames;
      case SeekPosition::Kind::kGameOver:
        // Game overs count from 1: with game overs at frames 900 and 2100, gameover:2 reads index
        // 1 and gives 2100, while 0 or 3 falls through to the error.
        if (position->value >= 1 && position->value <= static_cast<std::int64_t>(gameOvers.size()))
          return gameOvers[static_cast<std::size_t>(position->value - 1)];
        unknown = std::string(option) + " gameover:" + std::to_string(position->value) +
                  ": the recording has " + std::to_string(gameOvers.size()) + " game overs";
        // A placeholder: `unknown` is now set, and the export is refused before the span is used.
        return 0;
    }
    return otherwise;
  };
  platform::CaptureSpan span;
  if (kind->onePicture) {
    // A picture is a span of one frame, the recording's last unless --at names another.
    span.from = span.to = frameOf(request.at, "--at", frames);
  } else {
    span.from = frameOf(request.from, "--from", 0);
    span.to = frameOf(request.to, "--to", frames);
  }
  if (!unknown.empty()) return refused(unknown);
  const std::string last = " (the recording ends at frame " + std::to_string(frames) + ")";
  // Checking the end alone is enough, as the next test holds the start to it. With 5000 frames,
  // --from 6000 and no --to is refused there as coming after 5000.
  if (span.to > frames) {
    return refused(std::string(kind->onePicture ? "--at " : "--to ") + std::to_string(span.to) +
                   " is past the end of " + platform::quoted(request.recording) + last);
  }
  if (span.from > span.to) {
    return refused("--from " + std::to_string(span.from) + " comes after --to " +
                   std::to_string(span.to));
  }

  const std::optional<std::string> temporary = makeTemporary(output);
  if (!temporary) return refused(shown + ": cannot create: " + std::strerror(errno));
  // Every failure return from here on must go through this, or the temporary stays behind. The
  // message is passed on as it is, so callers add the "slivo: " prefix themselves.
  auto fail = [&](int status, const std::string& message) {
    std::remove(temporary->c_str());
    return ExportResult{status, message};
  };
  std::string error;
  platform::Capture capture = kind->open(*temporary, request.settings, error);
  if (!capture.sink) return fail(console::kExitRefused, "slivo: " + shown + ": " + error);

  Session session;
  // The first reader went with the first session, so the recording is opened anew and can still
  // fail here, with the temporary already made.
  session.replay = open(refusal);
  session.watching = app::makeReplayStack;
  if (!session.replay) return fail(refusal.status, refusal.message);
  session.replay->readHeader();
  platform::CaptureMachine machine(session.replay->pace(), span, capture.needs, *capture.sink,
                                   capture.pages);
  // A signal that would end the program ends the export instead, its partial output removed.
  platform::EndSignals signals;
  ProgressBar bar(request.progress, shown, frames);
  machine.onFrame([&bar](std::int64_t frame) {
    // Polled on each call, ahead of the progress bar's own throttling; a nonzero return carries
    // the exit status for the signal.
    if (const int signal = platform::EndSignals::received())
      return console::exitStatusForSignal(signal);
    bar.at(frame);
    return 0;
  });
  const SessionResult result = runSession(machine, std::move(session));
  // Stricter than the first playback: only a run that reached its end may become the output.
  if (result.status != console::kExitEnded) return fail(result.status, result.message);
  // Catches a signal that came after the last frame callback, before the capture is completed.
  if (const int signal = platform::EndSignals::received())
    return fail(console::exitStatusForSignal(signal), "");
  if (!machine.finish(error))
    return fail(console::kExitRefused, "slivo: " + shown + ": cannot write: " + error);
  // The sink is destroyed before the rename, so whatever its destructor does is done before the
  // file takes its final name. The machine was given this sink and must not be used past this
  // point.
  capture.sink.reset();
  // rename replaces an existing output in one step, so a reader finds either the old file or the
  // new one. If the output is a link, the link itself is replaced, not its target.
  if (std::rename(temporary->c_str(), output.c_str()) != 0)
    return fail(console::kExitRefused, "slivo: " + shown + ": " + std::strerror(errno));
  return {};
}

}  // namespace app
