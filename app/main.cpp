// SPDX-License-Identifier: GPL-2.0-or-later
// The program's entry point: the command line, the frontend it asks for, and the session on it.
#include <unistd.h>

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

#include "app/frontends.h"
#include "app/options.h"
#include "app/process_start.h"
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

// A recording read whole, or the message that says why it cannot be.
std::unique_ptr<platform::RecordingReader> open(const std::string& path, Outcome& refusal) {
  platform::RecordingError error;
  auto reader = platform::RecordingReader::open(path, error);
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
  if (o.playFile) {
    if (o.playFile->empty())
      return {console::kExitRefused, "slivo: --play needs a file name, not an empty one"};
    Outcome refusal;
    session.replay = open(*o.playFile, refusal);
    if (!session.replay) return refusal;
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

  platform::FrontendOptions frontendOptions;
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
    const SessionResult result = runSession(*frontend, std::move(session));
    outcome = {result.status, result.message};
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

// What --version says this build has.
std::string builtIn() {
  std::string frontends;
  for (const std::string& name : builtFrontendNames())
    frontends += (frontends.empty() ? "" : ", ") + name;
  return "frontends: " + frontends + "\nsound: " + platform::toneDriverNames() +
         "\ngamepads: " + platform::gamepadDriverNames() + "\n";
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
