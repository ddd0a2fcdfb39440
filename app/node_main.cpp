// SPDX-License-Identifier: GPL-2.0-or-later
// The program for node: `--play FILE --headless` alone, so that a replay compiled to WebAssembly
// can be checked against the native program's screen dump. The rest of the command line is the
// native program's (it needs its files, modules and devices).
#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/replay_stack.h"
#include "app/session.h"
#include "console/exit_status.h"
#include "platform/headless/headless_frontend.h"
#include "platform/recording/recording_reader.h"
#include "platform/shared/quoted_text.h"
#include "platform/shared/screen_dump.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::vector<std::string> frontends = {"headless"};
  std::string error;
  const auto options = app::parseOptions(args, frontends, error);
  if (!options || !options->playFile || options->frontend != "headless") {
    std::fprintf(stderr, "slivo: %s\n",
                 options ? "this build plays --play FILE --headless only" : error.c_str());
    return console::kExitRefused;
  }
  platform::RecordingError fault;
  app::Session session;
  session.replay = platform::RecordingReader::open(*options->playFile, fault);
  session.watching = app::makeReplayStack;
  if (!session.replay) {
    std::fprintf(stderr, "slivo: %s: %s\n", platform::quoted(*options->playFile).c_str(),
                 fault.text().c_str());
    return console::kExitRefused;
  }
  platform::HeadlessFrontend frontend(session.replay->pace());
  const app::SessionResult result = app::runSession(frontend, std::move(session));
  if (!result.warning.empty()) std::fprintf(stderr, "%s\n", result.warning.c_str());
  if (result.status != console::kExitRefused) {
    const std::string dump = platform::screenDump(result.page, result.cursor);
    std::fwrite(dump.data(), 1, dump.size(), stdout);
  }
  if (!result.message.empty()) std::fprintf(stderr, "%s\n", result.message.c_str());
  return result.status;
}
