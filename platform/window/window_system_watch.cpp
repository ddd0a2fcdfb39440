// SPDX-License-Identifier: GPL-2.0-or-later
// The X library's handlers for a lost connection, reached through the copy SDL has loaded.
#include "platform/window/window_system_watch.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>

namespace platform::window {
namespace {

std::atomic<bool> gLost = false;

#if defined(SDL_VIDEO_DRIVER_X11)
// The message the library would print says less than ours, which the program prints as it ends.
extern "C" int onConnectionLost(Display*) {
  gLost = true;
  return 0;
}
// Returning, instead of the library's exit(1), leaves the connection marked dead: every later call
// on it returns at once.
extern "C" void onConnectionLostExit(Display*, void*) {
  gLost = true;
}
#endif

}  // namespace

WindowSystemWatch::WindowSystemWatch(SDL_Window* window) {
  gLost = false;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // The library SDL talks to X through, without linking a second copy: only if already loaded.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
  using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
  auto setHandler = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler"));
  // Only in libX11 1.7 and later; without it the library still ends the process.
  auto setExitHandler = reinterpret_cast<SetExitHandler>(dlsym(x11, "XSetIOErrorExitHandler"));
  if (setHandler != nullptr && setExitHandler != nullptr) {
    setHandler(onConnectionLost);
    setExitHandler(info.info.x11.display, onConnectionLostExit, nullptr);
  }
  // The library stays loaded for SDL; this only drops the reference just taken.
  dlclose(x11);
#else
  (void)window;
#endif
}

// The handlers stay: the library may yet call them as SDL closes the dead connection.
WindowSystemWatch::~WindowSystemWatch() = default;

bool WindowSystemWatch::lost() const {
  return gLost;
}

}  // namespace platform::window
