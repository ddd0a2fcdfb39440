// SPDX-License-Identifier: GPL-2.0-or-later
// The seam between the program and its SDL module: the table of factories the module exports, and
// the loader that finds the module and opens it the first time it is needed.
//
// SDL2 and the fifty or so libraries it needs cost start-up time and memory, so the program does
// not link them: everything that uses SDL (sound, gamepads, the window frontend) is built into the
// module slivo_sdl.so, which the functions below open on first use. The module resolves the console
// and platform code it uses against the program, so that there is one copy of each.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/machine.h"
#include "platform/driver_interface.h"
#include "platform/frontend.h"

namespace platform::sdl_module {

// Raised whenever the table below or an interface it hands out changes, so that a module from
// another build is refused.
inline constexpr int kInterfaceVersion = 5;

inline constexpr const char* kFileName = "slivo_sdl.so";
inline constexpr const char* kEntryName = "slivo_sdl_module";

// What the module offers. openWindow is null in a module built without the window frontend.
struct Factories {
  int interfaceVersion = 0;
  std::unique_ptr<ToneOutput> (*openTones)(std::string& error) = nullptr;
  std::unique_ptr<GamepadInput> (*openGamepads)(std::string& error) = nullptr;
  std::unique_ptr<console::Machine> (*openWindow)(const FrontendOptions&) = nullptr;

  bool fits() const { return interfaceVersion == kInterfaceVersion; }
};

// The type of the module's one exported symbol, kEntryName.
using Entry = const Factories* (*)();

// Opens the module at `path` and checks its interface version. Null when it cannot be used;
// `error` then says why in a few words. A module once opened stays loaded for the rest of the run.
const Factories* load(const std::string& path, std::string& error);

// Where the module of this program may be, in the order to try (platform/shared/module_file.h).
std::vector<std::string> moduleCandidates();

// The module of this program, opened on first use; null with the reason when it cannot be.
const Factories* opened(std::string& error);

// The drivers of platform/devices.cpp that the module provides: null with the reason when the
// module cannot be opened.
std::unique_ptr<ToneOutput> openTones(std::string& error);
std::unique_ptr<GamepadInput> openGamepads(std::string& error);

}  // namespace platform::sdl_module
