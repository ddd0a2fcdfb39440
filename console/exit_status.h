// SPDX-License-Identifier: GPL-2.0-or-later
// The program's exit statuses: the one list. The README, the manual page and --help name the same.
#pragma once

namespace console {

enum ExitStatus : int {
  kExitEnded = 0,     // the program ended: Q at the game over, an error report, a replay's end
  kExitRefused = 2,   // a bad command line, file or device; the output could not be written
  kExitDiverged = 3,  // a replay found another page than a check line of its recording
  kExitRecordingFailed = 4,  // the recording of --record could not be written
};

// The status after signal `signal` ended the program (as a shell reports a death by it); also a
// terminal or window system that went away, as SIGHUP.
constexpr int exitStatusForSignal(int signal) {
  return 128 + signal;
}

}  // namespace console
