// SPDX-License-Identifier: GPL-2.0-or-later
// The window's keyboard: what SDL reports turned into the keys pollKey returns.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

#include "console/machine.h"

namespace platform::window {

// The key a key press gives when it has no character of its own (those arrive as text input), or
// nothing. Ctrl with a letter gives that letter's control code, as on the PC; Ctrl-C is the Break.
// Without Num Lock the keypad is the PC's cursor pad. Print Screen gives nothing: the window takes
// it.
std::string keyWithoutText(const SDL_Keysym& key);

// Text input (UTF-8) as code page 437 keys into `sink`; characters without a code, control
// characters and bytes that are no character (overlong forms included) are dropped.
void typeText(std::string_view text, console::InputSink& sink);

}  // namespace platform::window
