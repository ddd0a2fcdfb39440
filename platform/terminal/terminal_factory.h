// SPDX-License-Identifier: GPL-2.0-or-later
// How the entry point opens the terminal frontend (a platform::FrontendFactory).
#pragma once

#include <memory>

#include "console/machine.h"
#include "platform/frontend.h"

namespace platform {

std::unique_ptr<console::Machine> makeTerminalFrontend(const FrontendOptions& options);

}  // namespace platform
