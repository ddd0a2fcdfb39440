// The SDL module's one exported symbol: the table of its factories for the program's loader.
#include "platform/devices.h"
#include "platform/frontend.h"
#include "platform/sdl_loader.h"

namespace {

const platform::sdl_module::Factories kFactories{
    .interfaceVersion = platform::sdl_module::kInterfaceVersion,
    .openToneOutput = &platform::openToneOutput,
    .openGamepads = &platform::openGamepads,
#ifdef SLIVO_HAVE_WINDOW
    .makeWindowFrontend = &platform::makeWindowFrontend,
#else
    .makeWindowFrontend = nullptr,
#endif
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const platform::sdl_module::Factories*
slivo_sdl_module() {
  return &kFactories;
}
