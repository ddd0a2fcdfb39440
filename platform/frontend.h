// SPDX-License-Identifier: GPL-2.0-or-later
// How the entry point starts a live frontend. Each frontend folder implements one factory below;
// the entry point picks one from the command line.
#pragma once

#include <memory>

#include "console/machine.h"
#include "console/pace.h"
#include "platform/driver_interface.h"

namespace platform {

struct FrontendOptions {
  console::Pace pace;
  DeviceOptions devices;
  // The program's choice of drivers (kChosenDevices of platform/devices.h), for the window: it is
  // in the SDL module, which takes nothing from the program but what it is handed. The terminal,
  // part of the program, asks the choice itself.
  DeviceOpeners openDevices;
  // A replay: Ctrl-C stops it, so it ends a frame's wait at once, however long the frame.
  bool breakStops = false;
  // Window only.
  bool fullscreen = false;
  bool squarePixels = false;  // --aspect square: 720x400 as it is, not stretched to 4:3
  bool integerScale = false;  // --scale integer
};

// A frontend that cannot start (not a terminal, TERM=dumb, no window system) throws
// console::ProgramEnd with status 2 and a one-line message, having changed nothing.
std::unique_ptr<console::Machine> makeTerminalFrontend(const FrontendOptions& options);
std::unique_ptr<console::Machine> makeWindowFrontend(const FrontendOptions& options);

}  // namespace platform
