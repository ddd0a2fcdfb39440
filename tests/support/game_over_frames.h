// SPDX-License-Identifier: GPL-2.0-or-later
// The frames at which a recording's game overs begin, from a full headless replay of it: where the
// seeking and scout tests aim their jumps.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/replay_stack.h"
#include "app/session.h"
#include "platform/headless/headless_frontend.h"
#include "platform/recording/recording_reader.h"

namespace slivo_test {

inline std::vector<std::int64_t> gameOverFrames(const std::string& text) {
  std::vector<std::int64_t> frames;
  platform::HeadlessFrontend frontend;
  app::Session session;
  session.replay = platform::RecordingReader::fromText(text);
  session.watching = app::makeReplayStack;
  session.onGameOver = [&](const app::GameOver& over, const game::GameState&) {
    frames.push_back(over.frame);
  };
  app::runSession(frontend, std::move(session));
  return frames;
}

}  // namespace slivo_test
