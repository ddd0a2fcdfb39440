// SPDX-License-Identifier: GPL-2.0-or-later
// The signals that end the program (hang-up, interrupt, termination, and every other signal whose
// default action ends it without a core dump), caught for the live frontends so that the program
// ends through its normal way out, with status 128 + N.
#pragma once

#include <csignal>
#include <iterator>

namespace platform {

// While an EndSignals exists, each of kSignals and each real-time signal (SIGRTMIN..SIGRTMAX) is
// caught: the first one to arrive is remembered for the frontend to act on at its next chance, and
// `wake` (async-signal-safe; may be null) is called so that a frontend blocked in a wait notices.
// A signal found ignored stays ignored (nohup, a background job). SIGPIPE is ignored meanwhile, so
// that a write to a pipe whose reader is gone fails with EPIPE, for the writer to report. The
// destructor hands back the dispositions it found. One at a time.
class EndSignals {
 public:
  static constexpr int kSignals[] = {
      SIGHUP,    SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
      SIGPWR,
#endif
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
  };

  explicit EndSignals(void (*wake)() = nullptr);
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // The first signal that arrived, or 0.
  static int received();
  // Forget it (a suspended program continued: kill %1 is acted on, other signals start afresh).
  static void clear();

 private:
  struct sigaction found_[NSIG] = {};  // by signal number: those caught, and SIGPIPE
};

}  // namespace platform
