// SPDX-License-Identifier: GPL-2.0-or-later
// What the whole program relies on, set up and checked first thing in main.
#pragma once

#include <string>

namespace app {

// The stack the program needs, with a margin: its deepest calls (a replay, the terminal game) use
// well under half of it.
inline constexpr unsigned long kStackNeededKiB = 256;

// SIGPIPE ignored for the whole run, so that a write to a pipe whose reader is gone fails with
// EPIPE and is reported like any failed write (the frontends keep it so). False, with `error` set
// to one line for stderr, when the stack limit is too small for the program to run.
bool prepareProcess(std::string& error);

}  // namespace app
