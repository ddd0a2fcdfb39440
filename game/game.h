// SPDX-License-Identifier: GPL-2.0-or-later
// The game: start-up, the games one after another, and the way out.
#pragma once

#include <functional>

#include "console/console.h"
#include "game/game_state.h"
#include "game/settings.h"

namespace game {

// What the entry point may want to hear about; the game works the same without it.
struct Hooks {
  // The game-over message is on the screen and the game waits for the player; `state` is the game
  // just ended (its passes and score).
  std::function<void(const GameState& state)> onGameOver;
};

// Runs the program from start-up: asks the joystick question, plays game after game, as `settings`
// say. Leaves only by throwing console::ProgramEnd (Q at the game over, an error report, a
// frontend's end request).
[[noreturn]] void runProgram(console::Console& console,
                             const Settings& settings = {},
                             const Hooks& hooks = {});

}  // namespace game
