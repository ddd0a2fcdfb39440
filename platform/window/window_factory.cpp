// SPDX-License-Identifier: GPL-2.0-or-later
// The program's side of the window frontend: the window itself is in the SDL module.
#include "platform/window/window_factory.h"

#include <string>

#include "console/error_report.h"
#include "console/exit_status.h"
#include "platform/sdl/sdl_loader.h"

namespace platform {

std::unique_ptr<console::Machine> makeWindowFrontend(const FrontendOptions& options) {
  std::string error;
  const sdl_module::Factories* module = sdl_module::opened(error);
  if (module == nullptr) {
    throw console::ProgramEnd{console::kExitRefused,
                              "slivo: the window frontend is not available: " + error};
  }
  if (module->openWindow == nullptr) {
    throw console::ProgramEnd{console::kExitRefused,
                              "slivo: the window frontend is not available in this build"};
  }
  return module->openWindow(options);
}

}  // namespace platform
