// SPDX-License-Identifier: GPL-2.0-or-later
// Fullscreen by the window manager, or by covering the display where none runs.
#include "platform/window/window_fullscreen.h"

#include <SDL_syswm.h>

#if defined(SLIVO_WINDOW_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace platform::window {
namespace {

#if defined(SLIVO_WINDOW_X11)
// The window that `window`'s _NET_SUPPORTING_WM_CHECK names, or None.
Window supportingWindow(Display* display, Window window, Atom check) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  Window named = None;
  if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &left, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1) {
    named = *reinterpret_cast<Window*>(data);
  }
  if (data) XFree(data);
  return named;
}

int ignoreError(Display*, XErrorEvent*) {
  return 0;
}
#endif

// Places `window` at (x, y) with no manager to frame it. SDL allows for the frame a manager last
// put around the window, and still does once that manager has gone: the window would land that far
// up and to the left. With no manager ever, the frame is nothing.
void placeUnframed(SDL_Window* window, int x, int y) {
  int top = 0;
  int left = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) != 0) top = left = 0;
  SDL_SetWindowPosition(window, x + left, y + top);
}

}  // namespace

bool hasWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SLIVO_WINDOW_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    const Window root = DefaultRootWindow(display);
    // A manager that went away leaves the root's property naming a window that is gone or no
    // longer names itself. Asking a window that is gone is an X error, which by default ends the
    // program: errors are ignored while asking, the reply then being none.
    XSync(display, False);
    const auto previous = XSetErrorHandler(ignoreError);
    const Window named = supportingWindow(display, root, check);
    const bool running = named != None && supportingWindow(display, named, check) == named;
    XSync(display, False);
    XSetErrorHandler(previous);
    return running;
  }
#endif
  return true;
}

WindowFullscreen::WindowFullscreen(SDL_Window* window) : window_(window) {}

void WindowFullscreen::enter() {
  if (active_) return;
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  active_ = true;
  SDL_ShowCursor(SDL_DISABLE);
  // Asked each time: the manager may have gone, or come, since the window opened.
  managed_ = hasWindowManager(window_);
  if (managed_) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  // SDL's fullscreen would only ask a manager that is not there: the window stays as it is while
  // SDL takes it for the display's size. So it stays a plain window that covers the display.
  const int index = SDL_GetWindowDisplayIndex(window_);
  SDL_Rect bounds{0, 0, windowed_.w, windowed_.h};
  SDL_GetDisplayBounds(index < 0 ? 0 : index, &bounds);
  placeUnframed(window_, bounds.x, bounds.y);
  SDL_SetWindowSize(window_, bounds.w, bounds.h);
  SDL_RaiseWindow(window_);
}

void WindowFullscreen::leave() {
  if (!active_) return;
  active_ = false;
  SDL_ShowCursor(SDL_ENABLE);
  if (managed_) SDL_SetWindowFullscreen(window_, 0);
  SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
  if (managed_) {
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  } else {
    placeUnframed(window_, windowed_.x, windowed_.y);
  }
}

}  // namespace platform::window
