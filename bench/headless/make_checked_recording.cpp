// SPDX-License-Identifier: GPL-2.0-or-later
// Writes a long generated recording with its check lines (one at every game over and one at the
// end) to stdout, as the recorder writes them, for measuring --verify.
//
//   slivo_make_checked_recording FRAMES [SEED] > FILE
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/replay_stack.h"
#include "app/session.h"
#include "console/exit_status.h"
#include "platform/headless/headless_frontend.h"
#include "platform/recording/recording_reader.h"
#include "platform/recording/recording_writer.h"
#include "tests/support/generated_recording.h"

int main(int argc, char** argv) {
  const long long frames = argc > 1 ? std::atoll(argv[1]) : 0;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: slivo_make_checked_recording FRAMES [SEED]\n");
    return console::kExitRefused;
  }
  auto reader =
      platform::RecordingReader::fromText(slivo_test::generatedRecording(frames, seed, false));
  if (!reader->readHeader()) return 1;
  platform::HeadlessFrontend headless(reader->pace());
  app::Session session;
  session.replay = std::move(reader);
  session.watching = app::makeReplayStack;
  platform::StreamLineSink out(std::cout);
  session.record = &out;
  session.recordName = "stdout";
  return app::runSession(headless, std::move(session)).status;
}
