// SPDX-License-Identifier: GPL-2.0-or-later
// What a pad types while the line editor waits for the answer to the question, so that a pad
// alone can start a game.
#pragma once

#include <string_view>
#include <vector>

#include "platform/shared/gamepad_mapping.h"

namespace platform {

// The keys one pad types, given what it showed before and what it shows now: "Y" and Enter when
// its south button or Start went down, "N" and Enter when its east button or Back went down.
// Buttons held from before or let go type nothing, and so does a Y button pressed together with an
// N button, since which answer is meant cannot be told.
std::vector<std::string_view> questionKeys(const PadState& before, const PadState& now);

}  // namespace platform
