// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal frontend's signal handlers and what they share with it.
#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/error_report.h"
#include "console/exit_status.h"

namespace platform {
namespace {

// What the handlers share with the frontend; async-signal-safe from here to the end of the
// handlers.
struct Shared {
  int wakeRead = -1;
  int wakeWrite = -1;
  int in = -1;
  int out = -1;
  termios found{};                         // the modes the terminal had before we came
  volatile std::sig_atomic_t changed = 0;  // our modes and screen are in force
  char leave[256] = {};                    // what leaves our screen, written from a handler
  std::size_t leaveLength = 0;
  volatile std::sig_atomic_t stopRequested = 0;
  volatile std::sig_atomic_t continued = 0;
  volatile std::sig_atomic_t resized = 0;
};
Shared gShared;

constexpr int kFatalSignals[] = {SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                 SIGFPE,  SIGSEGV, SIGSYS,  SIGXCPU, SIGXFSZ};
constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

void wake() {
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = ::write(gShared.wakeWrite, &byte, 1);
  errno = saved;
}

void restoreFromHandler() {
  if (!gShared.changed) return;
  std::size_t done = 0;
  while (done < gShared.leaveLength) {
    const ssize_t n = ::write(gShared.out, gShared.leave + done, gShared.leaveLength - done);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  tcsetattr(gShared.in, TCSANOW, &gShared.found);
  gShared.changed = 0;
}

extern "C" void onStop(int) {
  gShared.stopRequested = 1;
  wake();
}
extern "C" void onContinue(int) {
  gShared.continued = 1;
  wake();
}
extern "C" void onResize(int) {
  gShared.resized = 1;
  wake();
}
// Restores the terminal, then lets the signal do what it would have done: blocked while its
// handler runs, the raised signal arrives with its default action as the handler returns.
extern "C" void onFatal(int signal) {
  restoreFromHandler();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

struct sigaction handlerFor(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return action;
}

// The dispositions found at start, handed back at the end.
std::array<struct sigaction, NSIG> gFoundActions;

void install(int s, void (*handler)(int)) {
  sigaction(s, nullptr, &gFoundActions[static_cast<std::size_t>(s)]);
  const auto action = handlerFor(handler);
  sigaction(s, &action, nullptr);
}

}  // namespace

TerminalSignals::TerminalSignals(int in, int out, const termios& found, std::string_view leave)
    : endSignals_(wake) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw console::ProgramEnd{console::kExitRefused, "slivo: no pipe for signals"};
  }
  gShared.wakeRead = pipeEnds[0];
  gShared.wakeWrite = pipeEnds[1];
  gShared.in = in;
  gShared.out = out;
  gShared.found = found;
  gShared.changed = 0;
  const std::size_t length = std::min(leave.size(), sizeof gShared.leave);
  std::memcpy(gShared.leave, leave.data(), length);
  gShared.leaveLength = length;
  gShared.stopRequested = 0;
  gShared.continued = 0;
  gShared.resized = 0;
  for (int s : kFatalSignals)
    install(s, onFatal);
  install(SIGTSTP, onStop);
  install(SIGCONT, onContinue);
  install(SIGWINCH, onResize);
}

TerminalSignals::~TerminalSignals() {
  auto restore = [](int s) { sigaction(s, &gFoundActions[static_cast<std::size_t>(s)], nullptr); };
  for (int s : kFatalSignals)
    restore(s);
  for (int s : kOtherSignals)
    restore(s);
  ::close(gShared.wakeRead);
  ::close(gShared.wakeWrite);
  gShared.wakeRead = gShared.wakeWrite = -1;
}

int TerminalSignals::wakeFd() const {
  return gShared.wakeRead;
}

void TerminalSignals::drainWake() const {
  char drain[64];
  while (::read(gShared.wakeRead, drain, sizeof drain) > 0) {
  }
}

bool TerminalSignals::takeStopRequest() {
  if (!gShared.stopRequested) return false;
  gShared.stopRequested = 0;
  return true;
}

bool TerminalSignals::takeContinued() {
  if (!gShared.continued) return false;
  gShared.continued = 0;
  return true;
}

bool TerminalSignals::takeResized() {
  if (!gShared.resized) return false;
  gShared.resized = 0;
  return true;
}

void TerminalSignals::setModesChanged(bool changed) {
  gShared.changed = changed ? 1 : 0;
}

void TerminalSignals::stopJob() {
  gShared.stopRequested = 0;
  std::signal(SIGTSTP, SIG_DFL);
  // The whole job stops, as it would at a Ctrl-Z the terminal itself turned into a signal.
  kill(0, SIGTSTP);
  const auto stop = handlerFor(onStop);
  sigaction(SIGTSTP, &stop, nullptr);
  gShared.continued = 0;
}

}  // namespace platform
