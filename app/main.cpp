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
#include <utility>
#include <vector>

#include "app/options.h"
#include "app/session.h"
#include "console/error_report.h"
#include "platform/devices.h"
#include "platform/frontend.h"
#include "platform/headless/headless_machine.h"
#include "platform/replay/recording.h"
#include "platform/replay/recording_machine.h"
#include "platform/replay/recording_reader.h"
#include "platform/replay/screen_dump.h"

namespace app {
namespace {

struct Outcome {
  int status = 0;
  std::string message;  // for stderr, once the display is handed back
};

// The frontend the command line asks for: the one place that picks among them.
std::unique_ptr<console::Machine> makeFrontend(const Options& o,
                                               const platform::FrontendOptions& frontendOptions,
                                               const console::Pace& pace) {
  if (o.headless) return std::make_unique<platform::HeadlessMachine>(pace);
  if (o.window) {
#ifdef SLIVO_HAVE_WINDOW
    return platform::makeWindowFrontend(frontendOptions);
#else
    throw console::ProgramEnd{2, "slivo: this build has no window frontend (it needs SDL2)"};
#endif
  }
#ifdef SLIVO_HAVE_TERMINAL
  return platform::makeTerminalFrontend(frontendOptions);
#else
  (void)frontendOptions;
  throw console::ProgramEnd{2, "slivo: this build has no terminal frontend (it needs ncurses)"};
#endif
}

Outcome run(const Options& o) {
  Session session;
  if (o.playFile) {
    platform::RecordingError error;
    session.replay = platform::loadRecording(*o.playFile, error);
    if (!session.replay) return {2, "slivo: " + *o.playFile + ": " + error.text()};
  }
  const console::Pace userPace = o.speed ? console::Pace::perSecond(*o.speed) : console::Pace{};
  session.pace = userPace;
  // A replay's clock runs at the recorded pace; --speed then only changes how fast it is shown.
  const console::Pace gamePace = session.replay ? session.replay->pace() : userPace;

  // An existing file is refused before the frontend starts, so that the refusal is a plain line on
  // a plain terminal; the file itself is made only once the frontend is up, so that a frontend that
  // cannot start leaves nothing behind (and, with --force, empties nothing).
  if (o.recordFile) {
    std::error_code ignored;
    if (!o.force && std::filesystem::symlink_status(*o.recordFile, ignored).type() !=
                        std::filesystem::file_type::not_found) {
      return {2, "slivo: " + *o.recordFile + ": the file exists (--force overwrites it)"};
    }
    std::filesystem::path folder = std::filesystem::path(*o.recordFile).parent_path();
    if (folder.empty()) folder = ".";
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
      return {2, "slivo: " + *o.recordFile + ": cannot create: " + std::strerror(errno)};
    }
  }

  platform::FrontendOptions frontendOptions;
  frontendOptions.pace = o.speed || !session.replay ? userPace : gamePace;
  frontendOptions.devices.sound = !o.mute && (o.sound || std::getenv("SSH_CONNECTION") == nullptr);
  frontendOptions.breakStops = session.replay.has_value();
  frontendOptions.fullscreen = o.fullscreen;
  frontendOptions.squarePixels = o.squarePixels;
  frontendOptions.integerScale = o.integerScale;

  Outcome outcome;
  std::string dump;
  {
    std::unique_ptr<console::Machine> frontend = makeFrontend(o, frontendOptions, gamePace);
    std::unique_ptr<std::ostream> recordFile;
    if (o.recordFile) {
      std::string error;
      recordFile = platform::openRecordingFile(*o.recordFile, o.force, error);
      if (!recordFile) return {2, "slivo: " + *o.recordFile + ": " + error};
      session.record = recordFile.get();
    }
    const SessionResult result = runSession(*frontend, std::move(session));
    outcome = {result.status, result.message};
    if (!result.recordingComplete) {
      outcome.message += (outcome.message.empty() ? "" : "\n");
      outcome.message += "slivo: " + *o.recordFile + ": the recording could not be written in full";
    }
    if (o.headless) dump = platform::screenDump(result.page, result.cursor);
  }  // the frontend hands the terminal back here, before anything is printed

  if (!dump.empty()) std::fwrite(dump.data(), 1, dump.size(), stdout);
  return outcome;
}

// What --version says this build has.
std::string builtIn() {
  std::string frontends = "headless";
#ifdef SLIVO_HAVE_TERMINAL
  frontends += ", terminal";
#endif
#ifdef SLIVO_HAVE_WINDOW
  frontends += ", window";
#endif
  return "frontends: " + frontends + "\nsound: " + platform::toneDriverNames() +
         "\ngamepads: " + platform::gamepadDriverNames() + "\n";
}

}  // namespace
}  // namespace app

int main(int argc, char** argv) {
  using namespace app;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = parseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "slivo: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("slivo %s\n%s", SLIVO_VERSION, builtIn().c_str());
    return 0;
  }
  Outcome outcome;
  try {
    outcome = run(*options);
  } catch (const console::ProgramEnd& end) {
    // A frontend that could not start, having changed nothing.
    outcome = {end.status, end.message};
  }
  if (!outcome.message.empty()) std::fprintf(stderr, "%s\n", outcome.message.c_str());
  std::fflush(stdout);
  return outcome.status;
}
