// SPDX-License-Identifier: GPL-2.0-or-later
// The one place that chooses which sound and gamepad drivers run (devices.cpp), for the live
// frontends (terminal, window). The drivers implement platform/driver_interface.h.
#pragma once

#include <memory>
#include <string>

#include "platform/driver_interface.h"

namespace platform {

// Never null. Tries the built-in drivers of options.family in order (the other family's when this
// build has none of it); with sound off, or when none opens, a silent output that drains the queue
// at the tunes' own pace. `warning` then gets one line for stderr (empty when sound was turned off
// on purpose).
std::unique_ptr<ToneOutput> openToneOutput(const DeviceOptions& options, std::string& warning);

// Never null; the same choice for the gamepads, and NoGamepads when none opens.
std::unique_ptr<GamepadInput> openGamepads(const DeviceOptions& options, std::string& warning);

// The names of the drivers built in, for --version: "ALSA, SDL" (or "none").
std::string toneDriverNames();
std::string gamepadDriverNames();

// The choice above, as a frontend is handed it (FrontendOptions::openDevices).
inline constexpr DeviceOpeners kChosenDevices{&openToneOutput, &openGamepads};

}  // namespace platform
