// SPDX-License-Identifier: GPL-2.0-or-later
// Sleeps until the window has work: input or another event from the window system, an end signal,
// or the moment the caller names (the next frame, blink or pad reading).
#pragma once

#include <SDL.h>

#include <chrono>

namespace platform::window {

// One at a time: wake() reaches the instance that exists.
class WindowWait {
 public:
  using Clock = std::chrono::steady_clock;

  // Waits on the connection `window` is shown through when it is one that can be waited on (X);
  // otherwise sleeps in short steps.
  explicit WindowWait(SDL_Window* window);
  ~WindowWait();
  WindowWait(const WindowWait&) = delete;
  WindowWait& operator=(const WindowWait&) = delete;

  // Returns at `until`, or sooner when the window system has sent something or wake() was called.
  // Call it right after SDL_PumpEvents, with nothing drawn since: what SDL has not taken yet
  // makes it return at once.
  void sleepUntil(Clock::time_point until);

  // Makes a sleepUntil in progress, or the next one, return. Async-signal-safe.
  static void wake();

 private:
  void* display_ = nullptr;  // the X connection, or null
  int displayFd_ = -1;
};

}  // namespace platform::window
