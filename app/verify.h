// SPDX-License-Identifier: GPL-2.0-or-later
// Checking a recording without watching it: every game's score, and whether the screen matched
// every check line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/recording/recording_reader.h"

namespace app {

struct Verification {
  int status = 0;       // 0 when every check line held, 3 when one did not, 2 for a bad file
  std::string message;  // for stderr: what is wrong with the file, or what could not be written
  std::string warning;  // for stderr too: the file's last line was cut off and left out
};

// Replays `recording` headless through runSession, reading it once, as it is played: the games,
// the checks counted and the frames all come from the bytes replayed, and memory stays the same
// whatever the length. The report goes to `out` a line at a time, each as soon as it is known:
// "game N: P passes, score S" at each game over, then "highest score S" (0 without a game),
// "frames F" (the frames played), and either "checks: all K held" or "check at frame F did not
// hold" (the first that failed; a check past the frame the run ended at did not hold either).
// A fault found as the file is read gives status 2: the game lines already written stay, the last
// lines are not written. `out` returns false when it could not write; the run then stops with
// status 2 and the message `outFailure` gives. `onGameStart`, when given, hears each game's number
// and first frame as Session::onGameStart tells them.
Verification verifyRecording(
    std::unique_ptr<platform::RecordingReader> recording,
    const std::function<bool(std::string_view)>& out,
    const std::function<std::string()>& outFailure,
    const std::function<void(int number, std::int64_t frame)>& onGameStart = nullptr);

}  // namespace app
