// SPDX-License-Identifier: GPL-2.0-or-later
// Passes a second of a long headless replay: a generated recording with restarts, played through
// the whole program (console, game, replay, headless frontend) on one core.
//
//   slivo_replay_bench [FRAMES]      (default 2,000,000)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/replay_stack.h"
#include "app/session.h"
#include "platform/headless/headless_frontend.h"
#include "platform/recording/recording.h"
#include "platform/recording/recording_reader.h"
#include "tests/support/generated_recording.h"

int main(int argc, char** argv) {
  const long long frames = argc > 1 ? std::atoll(argv[1]) : 2000000;
  auto recording =
      platform::RecordingReader::fromText(slivo_test::generatedRecording(frames, 7, false));
  if (!recording->readHeader()) {
    std::fprintf(stderr, "%s\n", recording->error().text().c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  platform::HeadlessFrontend headless(recording->pace());
  app::Session session;
  session.replay = std::move(recording);
  session.watching = app::makeReplayStack;
  const app::SessionResult run = app::runSession(headless, std::move(session));
  const int games = run.games;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double played = static_cast<double>(run.frames);
  std::printf("%.0f frames (passes and game-over waits), %d games, %.3f s: %.0f frames a second\n",
              played, games, seconds, played / seconds);
  return 0;
}
