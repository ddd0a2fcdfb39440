// SPDX-License-Identifier: GPL-2.0-or-later
// Gamepads through SDL2's game controller API, seen as the game port's two joysticks.
#pragma once

#include <memory>
#include <string>

#include "platform/driver_interface.h"

namespace platform {

// The SDL module's gamepad driver: SDL's game controllers (raw joysticks as a fallback), or null
// and why when SDL's controller subsystem does not start.
std::unique_ptr<GamepadInput> openSdlGamepads(std::string& error);

}  // namespace platform
