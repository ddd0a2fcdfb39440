// SPDX-License-Identifier: GPL-2.0-or-later
// Fullscreen for the window, with a window manager or without one: where one runs, SDL's desktop
// fullscreen asks it; where none does (a bare X server), the window itself is moved and sized to
// cover its display, as nobody else would.
#pragma once

#include <SDL.h>

namespace platform::window {

class WindowFullscreen {
 public:
  // For `window`, which must outlive this; best made before the window is first shown, so that
  // it opens in fullscreen with no windowed frame first.
  explicit WindowFullscreen(SDL_Window* window);

  bool active() const { return active_; }
  // Covers the window's display; remembers the window's place and size to give back.
  void enter();
  // Gives back the place and size the window had before enter.
  void leave();
  void toggle() { active_ ? leave() : enter(); }

 private:
  SDL_Window* window_;
  bool managed_ = false;  // a window manager placed the window when it last entered fullscreen
  bool active_ = false;
  SDL_Rect windowed_{};
};

// Whether a window manager runs for `window`'s display: on X11 one that announces itself on the
// root window (_NET_SUPPORTING_WM_CHECK); other window systems always have one.
bool hasWindowManager(SDL_Window* window);

}  // namespace platform::window
