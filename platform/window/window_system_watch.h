// SPDX-License-Identifier: GPL-2.0-or-later
// Notices when the connection to the window system is lost, which the X library would answer by
// printing its own message and ending the process with status 1, so that the program can end as it
// does when its terminal goes away.
#pragma once

#include <SDL.h>

namespace platform::window {

// Process-wide, as the X library's handlers are; one at a time.
class WindowSystemWatch {
 public:
  // Watches the connection `window` is shown through, when it is one that can be watched (X);
  // otherwise lost() stays false.
  explicit WindowSystemWatch(SDL_Window* window);
  ~WindowSystemWatch();
  WindowSystemWatch(const WindowSystemWatch&) = delete;
  WindowSystemWatch& operator=(const WindowSystemWatch&) = delete;

  // Whether the connection was lost. From then on nothing reaches the window system: the window
  // can still be closed and the window system shut down, but nothing is shown.
  bool lost() const;
};

}  // namespace platform::window
