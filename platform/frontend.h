// SPDX-License-Identifier: GPL-2.0-or-later
// What the entry point hands a live frontend when it opens it. Each frontend folder declares its
// own factory (platform/NAME/NAME_factory.h); the entry point's table of frontends picks one.
#pragma once

#include <memory>

#include "console/machine.h"
#include "console/pace.h"
#include "platform/driver_interface.h"
#include "platform/note_line.h"

namespace platform {

// The window's own options.
struct WindowOptions {
  bool fullscreen = false;
  bool squarePixels = false;  // --aspect square: 720x400 as it is, not stretched to 4:3
  bool integerScale = false;  // --scale integer
};

// The headless frontend's own options.
struct HeadlessOptions {
  // The game's clock, a replay's recorded pace: headless never waits, so --speed does not apply.
  console::Pace gamePace;
};

struct FrontendOptions {
  console::Pace pace;
  DeviceOptions devices;
  // The program's choice of drivers (kChosenDevices of platform/devices.h), for the window: it is
  // in the SDL module, which takes nothing from the program but what it is handed. The terminal,
  // part of the program, asks the choice itself.
  DeviceOpeners openDevices;
  // A replay: Ctrl-C stops it, so it ends a frame's wait at once, however long the frame.
  bool breakStops = false;
  // The line shown beside the page (platform/note_line.h), or none. Live frontends attach to it
  // while they are open.
  NoteLine* note = nullptr;
  WindowOptions window;
  HeadlessOptions headless;
};

// A factory: a frontend that cannot start (not a terminal, TERM=dumb, no window system) throws
// console::ProgramEnd with status 2 and a one-line message, having changed nothing.
using FrontendFactory = std::unique_ptr<console::Machine> (*)(const FrontendOptions& options);

}  // namespace platform
