// SPDX-License-Identifier: GPL-2.0-or-later
// The end signals' handler and the dispositions handed back.
#include "platform/shared/end_signals.h"

#include <cassert>

namespace platform {
namespace {

// Records the first ending signal in file-level state, because a handler is passed only the signal
// number and no object. The constructor saves each disposition before replacing it; the destructor
// puts them back.
volatile std::sig_atomic_t gReceived = 0;
void (*gWake)() = nullptr;
bool gInstalled = false;

extern "C" void onEndSignal(int signal) {
  if (gReceived == 0) gReceived = signal;
  if (gWake != nullptr) gWake();
}

template <typename Each>
void forEachEndSignal(Each each) {
  for (int s : EndSignals::kSignals)
    each(s);
#ifdef SIGRTMIN
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
    each(s);
#endif
}

}  // namespace

EndSignals::EndSignals(void (*wake)()) {
  assert(!gInstalled && "one EndSignals at a time");
  gInstalled = true;
  gReceived = 0;
  // Set before any handler is installed, so a signal arriving during the loop already finds it.
  gWake = wake;
  forEachEndSignal([this](int s) {
    sigaction(s, nullptr, &found_[s]);
    // found_[s] is filled in by now, so the destructor can restore ignored signals along with the
    // caught ones.
    if (found_[s].sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(s, &action, nullptr);
  });
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &found_[SIGPIPE]);
}

EndSignals::~EndSignals() {
  forEachEndSignal([this](int s) { sigaction(s, &found_[s], nullptr); });
  sigaction(SIGPIPE, &found_[SIGPIPE], nullptr);
  // Cleared only once the handler is uninstalled.
  gWake = nullptr;
  gInstalled = false;
}

int EndSignals::received() {
  return gReceived;
}

void EndSignals::clear() {
  gReceived = 0;
}

}  // namespace platform
