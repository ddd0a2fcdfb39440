// The recording replayed headless, its games and checks told line by line.
#include "app/verify.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/session.h"
#include "platform/headless/headless_machine.h"

namespace app {

Verification verifyRecording(platform::Recording recording) {
  const std::vector<platform::CheckPoint> checks = recording.checks;
  platform::HeadlessMachine headless(recording.pace());
  Session session;
  session.replay = std::move(recording);

  Verification verification;
  std::int32_t highest = 0;
  session.onGameOver = [&](const GameOver& over, const game::GameState&) {
    verification.report += "game " + std::to_string(over.number) + ": " +
                           std::to_string(over.passes) + " passes, score " +
                           std::to_string(over.score) + "\n";
    highest = std::max(highest, over.score);
  };
  const SessionResult result = runSession(headless, std::move(session));

  verification.report += "highest score " + std::to_string(highest) + "\n";
  verification.report += "frames " + std::to_string(result.frames) + "\n";
  // A diverged replay stops after the frame whose check failed.
  std::optional<std::int64_t> failed;
  if (result.status == 3) {
    failed = result.frames;
  } else {
    for (const platform::CheckPoint& check : checks) {
      if (check.frame > result.frames) {
        failed = check.frame;
        break;
      }
    }
  }
  if (failed) {
    verification.status = 3;
    verification.report += "check at frame " + std::to_string(*failed) + " did not hold\n";
  } else {
    verification.report += "checks: all " + std::to_string(checks.size()) + " held\n";
  }
  return verification;
}

}  // namespace app
