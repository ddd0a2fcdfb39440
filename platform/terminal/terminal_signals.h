// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal frontend's signals: the end signals, Ctrl-Z and continuing, resizes, and the fatal
// signals that must hand the terminal back before they take their course.
#pragma once

#include <termios.h>

#include <optional>
#include <string_view>

#include "platform/shared/end_signals.h"

namespace platform {

// Process-wide, so one at a time. Every handler only notes what came and wakes the frontend through
// wakeFd(); the fatal ones (SIGSEGV, SIGABRT, ...) first write `leave` to `out` and set the modes
// `found` on `in`, when the frontend's modes are in force (modesChanged), then let the signal take
// its default course. The destructor hands back every disposition found.
class TerminalSignals {
 public:
  TerminalSignals(int in, int out, const termios& found, std::string_view leave);
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Readable after any handled signal; drainWake empties it.
  int wakeFd() const;
  void drainWake() const;

  // The first end signal that arrived, or 0.
  int endSignal() const { return EndSignals::received(); }
  // Each true once after its signal came.
  bool takeStopRequest();
  bool takeContinued();
  bool takeResized();

  // Whether our modes and screen are in force, for the fatal handlers.
  void setModesChanged(bool changed);

  // Stops the whole job as the terminal's own Ctrl-Z would, and returns once it is continued.
  void stopJob();

 private:
  EndSignals endSignals_;
};

}  // namespace platform
