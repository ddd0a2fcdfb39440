// SPDX-License-Identifier: GPL-2.0-or-later
// The game: start-up, the games one after another, and the way out.
#pragma once

#include <functional>

#include "console/console.h"
#include "game/game_state.h"
#include "game/settings.h"

namespace game {

// Where the game can be resumed from a saved state.
enum class ResumePlace : unsigned char {
  kPass,          // the top of a pass of the main loop
  kGameOverWait,  // the top of a cycle of the wait at the game over
};

// What the entry point may want to hear about; the game works the same without it.
struct Hooks {
  // The game-over message is on the screen and the game waits for the player; `state` is the game
  // just ended (its passes and score).
  std::function<void(const GameState& state)> onGameOver;
  // The game is between two frames at a place it can be resumed from (resumeProgram), `state`
  // all it holds there: the top of a pass of the main loop, or of a cycle of the wait at the game
  // over. The console is between frames too, so that its saved state goes with `state`.
  std::function<void(ResumePlace place, const GameState& state)> atResumePlace;
};

// Continues the program exactly as it went on from `place` with `state`, on a console whose
// state is that of the same moment; then as runProgram.
[[noreturn]] void resumeProgram(console::Console& console,
                                ResumePlace place,
                                const GameState& state,
                                const Settings& settings = {},
                                const Hooks& hooks = {});

// Runs the program from start-up: asks the joystick question, plays game after game, as `settings`
// say. Leaves only by throwing console::ProgramEnd (Q at the game over, an error report, a
// frontend's end request).
[[noreturn]] void runProgram(console::Console& console,
                             const Settings& settings = {},
                             const Hooks& hooks = {});

}  // namespace game
