// SPDX-License-Identifier: GPL-2.0-or-later
// Sends what changed on the window's surface to its X window without waiting for the X server.
//
// SDL's own update of a window surface waits for the server's answer each time, which wakes the
// program twice for every blink of the cursor and every frame; a plain image request needs no
// answer.
#pragma once

#include <SDL.h>

namespace platform::window {

class X11SurfaceSender {
 public:
  // Does nothing (send() false) unless `window` is an X window of 24-bit true colour.
  explicit X11SurfaceSender(SDL_Window* window);
  ~X11SurfaceSender();
  X11SurfaceSender(const X11SurfaceSender&) = delete;
  X11SurfaceSender& operator=(const X11SurfaceSender&) = delete;

  // Sends `rects` of `surface` (the window's, 32-bit xRGB) to the window. False when it cannot,
  // and the caller is to update the window through SDL.
  bool send(SDL_Surface* surface, const SDL_Rect* rects, int count);

 private:
  void* display_ = nullptr;  // Display*, null when not usable
  unsigned long window_ = 0;
  void* visual_ = nullptr;  // Visual*
  int depth_ = 0;
  void* gc_ = nullptr;  // GC
};

}  // namespace platform::window
