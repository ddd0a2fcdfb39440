// SPDX-License-Identifier: GPL-2.0-or-later
// How the entry point opens the headless frontend (a platform::FrontendFactory).
#pragma once

#include <memory>

#include "console/machine.h"
#include "platform/frontend.h"

namespace platform {

// On the game's clock (options.headless.gamePace); never fails.
std::unique_ptr<console::Machine> makeHeadlessFrontend(const FrontendOptions& options);

}  // namespace platform
