// SPDX-License-Identifier: GPL-2.0-or-later
// Dead keys and compose sequences, with the compose table read once the first picture is up.
//
// SDL's X11 video opens the X input method as it starts, and the X library then reads the whole
// compose table of the locale (some ten milliseconds, the largest part of SDL's start). Where
// that input method is the library's own one, SDL opens none, and one of the window's own, opened
// after the first picture, composes: the X library hands it the key presses before SDL sees
// them, and the text SDL gives each press (looked up without an input method) is replaced with
// its own.
#pragma once

#include <SDL.h>

#include "platform/window/scoped_variable.h"

namespace platform::window {

// Whether this run composes that way: SDL's X11 video (`x11`), where the input method SDL would
// open is the X library's own (XMODIFIERS names no input method server, and SDL has no IBus or
// Fcitx to reach over D-Bus, which would compose in its place).
bool composesLater(bool x11);

// While it lives, when `apply`, the X library opens no input method: for the scope of SDL's
// video start only, whose windows then have none (SDL looks their keys up without one).
// XMODIFIERS is as it was again when it goes.
class SdlWithoutInputMethod {
 public:
  explicit SdlWithoutInputMethod(bool apply);

 private:
  ScopedVariable modifiers_;
};

// The input method that composes, once opened on the window's X connection.
class LateInputMethod {
 public:
  LateInputMethod() = default;
  ~LateInputMethod();
  LateInputMethod(const LateInputMethod&) = delete;
  LateInputMethod& operator=(const LateInputMethod&) = delete;

  // Opens it for `window`; without one (no X window, no input method) SDL's text stays.
  void open(SDL_Window* window);
  // Lets it go before the window does; `connectionLost`: without a word to the X server.
  void close(bool connectionLost);

 private:
  static int filter(void* self, SDL_Event* event);
  int take(SDL_Event& event);

  void* im_ = nullptr;  // XIM
  void* ic_ = nullptr;  // XIC
  // A key press was looked up: SDL's own text for it, next in its queue, is dropped.
  bool replacing_ = false;
  bool pushing_ = false;
};

}  // namespace platform::window
