// SPDX-License-Identifier: GPL-2.0-or-later
// The SDL module's one exported symbol: the table of its factories for the program's loader.
#include "platform/sdl/sdl_gamepads.h"
#include "platform/sdl/sdl_loader.h"
#include "platform/sdl/sdl_tone_output.h"
#ifdef SLIVO_HAVE_WINDOW
#include "platform/window/window_frontend.h"
#endif

namespace {

const platform::sdl_module::Factories kFactories{
    .interfaceVersion = platform::sdl_module::kInterfaceVersion,
    .openTones = &platform::openSdlTones,
    .openGamepads = &platform::openSdlGamepads,
#ifdef SLIVO_HAVE_WINDOW
    .openWindow = &platform::window::openWindow,
#else
    .openWindow = nullptr,
#endif
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const platform::sdl_module::Factories*
slivo_sdl_module() {
  return &kFactories;
}
