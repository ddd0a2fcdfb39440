// SPDX-License-Identifier: GPL-2.0-or-later
// How the entry point opens the window frontend (a platform::FrontendFactory): from the SDL module,
// opened on first use, so that the program itself links no SDL.
#pragma once

#include <memory>

#include "console/machine.h"
#include "platform/frontend.h"

namespace platform {

std::unique_ptr<console::Machine> makeWindowFrontend(const FrontendOptions& options);

}  // namespace platform
