// SPDX-License-Identifier: GPL-2.0-or-later
// Checking a recording without watching it: every game's score, and whether the screen matched
// every check line.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/recording/recording_reader.h"

namespace app {

struct Verification {
  int status = 0;       // 0 when every check line held, 3 when one did not, 2 for a bad file
  std::string report;   // for stdout, one fact a line
  std::string message;  // status 2: what is wrong with the file, for stderr
};

// Replays `recording` headless through runSession. The report has a line a game over, "game N: P
// passes, score S", then "highest score S" (0 without a game), "frames F" (the frames played), and
// either "checks: all K held" or "check at frame F did not hold" (the first that failed; a check
// past the frame the run ended at did not hold either).
// `open` gives a fresh reader of the same recording each time: the checks are counted in a first
// pass, the replay plays in a second, so that memory stays the same whatever the length. A fault
// found as the file is read gives status 2 and no report.
Verification verifyRecording(
    const std::function<std::unique_ptr<platform::RecordingReader>()>& open);

}  // namespace app
