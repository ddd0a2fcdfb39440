// SPDX-License-Identifier: GPL-2.0-or-later
// The window frontend (SDL2): the text page drawn as the VGA showed it, keys from the keyboard, the
// frame pace kept by sleeping. The SDL module hands openWindow to the program, whose
// makeWindowFrontend (platform/window/window_factory.h) calls it; this header adds a read-back for
// tests.
#pragma once

#include <memory>

#include "console/machine.h"
#include "platform/frontend.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_presenter.h"

namespace platform::window {

// The window frontend. The note of FrontendOptions::note shows in the window's title and, in the
// VGA font, in the border below the picture, at the picture's scale; the text area is the page's
// alone. Throws console::ProgramEnd{kExitRefused, ...} without a window system,
// having changed nothing.
std::unique_ptr<console::Machine> openWindow(const FrontendOptions& options);

// For tests. `machine` must have come from openWindow; draws the current picture first.
Capture captureWindow(console::Machine& machine);

}  // namespace platform::window
