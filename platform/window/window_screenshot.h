// SPDX-License-Identifier: GPL-2.0-or-later
// Print Screen in the window: the picture as a PNG file in the user's pictures folder.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "platform/window/window_presenter.h"

namespace platform::window {

// Where pictures go: what `xdg-user-dir PICTURES` names (unless it names only the home folder, as
// it does when none is set), else ~/Pictures, else the current folder; always a folder that exists.
std::string picturesFolder();

// "slivo-YYYYMMDD-HHMMSS.png" of the local time `when`.
std::string screenshotName(std::time_t when);

// Writes `shot` as a new PNG file in `folder`, named for `when`; an existing file is never
// replaced: the name then takes -1, -2, ... The path written, or nothing with `error` set.
std::optional<std::string> saveScreenshot(const Capture& shot,
                                          const std::string& folder,
                                          std::time_t when,
                                          std::string& error);

}  // namespace platform::window
