// Checking a recording without watching it: every game's score, and whether the screen matched
// every check line.
#pragma once

#include <string>

#include "platform/replay/recording.h"

namespace app {

struct Verification {
  int status = 0;      // 0 when every check line held, 3 when one did not
  std::string report;  // for stdout, one fact a line
};

// Replays `recording` headless through runSession. The report has a line a game over, "game N: P
// passes, score S", then "highest score S" (0 without a game), "frames F" (the frames played), and
// either "checks: all K held" or "check at frame F did not hold" (the first that failed; a check
// past the frame the run ended at did not hold either).
Verification verifyRecording(platform::Recording recording);

}  // namespace app
