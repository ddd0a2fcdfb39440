// SPDX-License-Identifier: GPL-2.0-or-later
// Whether SDL's start could find a D-Bus session bus at all.
//
// SDL connects to the session bus as it starts. Without DBUS_SESSION_BUS_ADDRESS and without a
// bus in XDG_RUNTIME_DIR, the D-Bus library forks and runs dbus-launch to look for one on the X
// display (some 3 ms before the first picture, most of it the fork of a process with SDL's
// libraries mapped); where there is no dbus-launch to run, that can only fail, and SDL is told
// at once that there is no bus.
#pragma once

#include <optional>
#include <string>

namespace platform::window {

// An address for DBUS_SESSION_BUS_ADDRESS that fails as the search would, when the search can
// only fail; none otherwise (the environment is left as it is).
std::optional<std::string> noSessionBus();

}  // namespace platform::window
