// SPDX-License-Identifier: GPL-2.0-or-later
// The recording replayed headless, its games and checks told line by line.
#include "app/verify.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/session.h"
#include "console/exit_status.h"
#include "platform/headless/headless_frontend.h"
#include "platform/replay/replay_machine.h"

namespace app {

Verification verifyRecording(
    const std::function<std::unique_ptr<platform::RecordingReader>()>& open) {
  // The check lines' frames, from a pass of their own: the replay takes them as it goes.
  std::vector<std::int64_t> checks;
  {
    auto counting = open();
    if (counting == nullptr) return {console::kExitRefused, "", "slivo: cannot read it"};
    for (const platform::RecordingRecord* record = counting->peek(); record != nullptr;
         record = counting->peek()) {
      if (record->kind == platform::RecordingRecord::Kind::kCheck) checks.push_back(record->frame);
      counting->pop();
    }
  }
  auto reader = open();
  if (reader == nullptr) return {console::kExitRefused, "", "slivo: cannot read it"};
  platform::HeadlessFrontend headless(reader->pace());
  Session session;
  session.replay = std::move(reader);
  Verification verification;
  std::int32_t highest = 0;
  session.onGameOver = [&](const GameOver& over, const game::GameState&) {
    verification.report += "game " + std::to_string(over.number) + ": " +
                           std::to_string(over.passes) + " passes, score " +
                           std::to_string(over.score) + "\n";
    highest = std::max(highest, over.score);
  };
  const SessionResult result = runSession(headless, std::move(session));
  if (result.status == console::kExitRefused) {
    return {result.status, "", result.message};
  }

  verification.report += "highest score " + std::to_string(highest) + "\n";
  verification.report += "frames " + std::to_string(result.frames) + "\n";
  // A diverged replay stops after the frame whose check failed.
  std::optional<std::int64_t> failed;
  if (result.status == console::kExitDiverged) {
    failed = result.frames;
  } else {
    for (const std::int64_t frame : checks) {
      if (frame > result.frames) {
        failed = frame;
        break;
      }
    }
  }
  if (failed) {
    verification.status = console::kExitDiverged;
    verification.report += "check at frame " + std::to_string(*failed) + " did not hold\n";
  } else {
    verification.report += "checks: all " + std::to_string(checks.size()) + " held\n";
  }
  return verification;
}

}  // namespace app
