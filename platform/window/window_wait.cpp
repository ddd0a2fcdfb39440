// SPDX-License-Identifier: GPL-2.0-or-later
// The window's sleep: poll() on the X connection and on a pipe that signals write to.
#include "platform/window/window_wait.h"

#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <thread>

#if defined(SLIVO_WINDOW_X11)
#include <X11/Xlib.h>
#endif

namespace platform::window {
namespace {

// Without a connection to wait on, the window is looked at this often.
constexpr auto kStep = std::chrono::milliseconds(10);

// The pipe wake() writes to; -1 while no WindowWait exists.
int gWakeRead = -1;
int gWakeWrite = -1;

}  // namespace

WindowWait::WindowWait(SDL_Window* window) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    gWakeRead = ends[0];
    gWakeWrite = ends[1];
  }
#if defined(SLIVO_WINDOW_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (gWakeRead >= 0 && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    display_ = info.info.x11.display;
    displayFd_ = XConnectionNumber(info.info.x11.display);
  }
#else
  (void)window;
#endif
}

WindowWait::~WindowWait() {
  const int read = gWakeRead;
  const int write = gWakeWrite;
  gWakeWrite = -1;
  gWakeRead = -1;
  if (read >= 0) close(read);
  if (write >= 0) close(write);
}

void WindowWait::wake() {
  const int saved = errno;
  if (gWakeWrite >= 0) {
    const char byte = 0;
    // A full pipe already wakes the sleep.
    [[maybe_unused]] const ssize_t written = write(gWakeWrite, &byte, 1);
  }
  errno = saved;
}

void WindowWait::sleepUntil(Clock::time_point until) {
  const auto now = Clock::now();
  if (until <= now) return;
  if (displayFd_ < 0) {
    std::this_thread::sleep_until(std::min(until, now + kStep));
    return;
  }
#if defined(SLIVO_WINDOW_X11)
  // Events the X library has read already (while it waited for a reply) would never wake poll().
  if (XEventsQueued(static_cast<Display*>(display_), QueuedAfterFlush) > 0) return;
#endif
  pollfd fds[2] = {{displayFd_, POLLIN, 0}, {gWakeRead, POLLIN, 0}};
  timespec* timeout = nullptr;
  timespec left{};
  if (until != Clock::time_point::max()) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count();
    left.tv_sec = static_cast<std::time_t>(ns / 1'000'000'000);
    left.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    timeout = &left;
  }
  ppoll(fds, 2, timeout, nullptr);
  if ((fds[1].revents & POLLIN) != 0) {
    char bytes[64];
    while (read(gWakeRead, bytes, sizeof bytes) > 0) {
    }
  }
}

}  // namespace platform::window
