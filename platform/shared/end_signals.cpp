// The end signals' handler and the dispositions handed back.
#include "platform/shared/end_signals.h"

#include <cassert>

namespace platform {
namespace {

volatile std::sig_atomic_t gReceived = 0;
void (*gWake)() = nullptr;
bool gInstalled = false;

extern "C" void onEndSignal(int signal) {
  if (gReceived == 0) gReceived = signal;
  if (gWake != nullptr) gWake();
}

}  // namespace

EndSignals::EndSignals(void (*wake)()) {
  assert(!gInstalled && "one EndSignals at a time");
  gInstalled = true;
  gReceived = 0;
  gWake = wake;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &found_[i]);
    if (found_[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(kSignals[i], &action, nullptr);
  }
}

EndSignals::~EndSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &found_[i], nullptr);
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
