// SPDX-License-Identifier: GPL-2.0-or-later
// The game's routines over one GameState and one console.
#pragma once

#include "console/console.h"
#include "game/game.h"
#include "game/game_state.h"

namespace game {

class SkierGame {
 public:
  SkierGame(console::Console& console, const Hooks& hooks, const Settings& settings = {})
      : con_(console), hooks_(hooks), settings_(settings) {}

  // Start-up, then game after game; leaves only through console::ProgramEnd.
  [[noreturn]] void run();
  // Goes on from `place` with `state`, as run would have; leaves only through console::ProgramEnd.
  [[noreturn]] void resume(ResumePlace place, const GameState& state);

  // The routines, public so that scenario tests can drive a single step.
  void startUp();
  void startNewGame();     // one whole game, up to the restart (returns) or the end (throws)
  void resetForNewGame();  // the fields a new game starts afresh; the rest carries over
  void askJoystick();
  void drawFixedScreen();
  void showScore();
  void runMainLoop();   // returns at the collision
  bool advanceTrees();  // true when a tree hit the skier
  void bonusStep();
  void runGameOver();     // returns to restart; Q ends the program
  void waitAtGameOver();  // the part of runGameOver from the wait for the player on

  GameState& state() { return state_; }

 private:
  void drawSkier();
  void drawTree(int i);
  bool treeHitsSkier(int i) const;
  int seedFromClock();

  console::Console& con_;
  const Hooks& hooks_;
  const Settings settings_;
  GameState state_;
};

// The side panel's 23 lines (code page 437), the title logo included.
const std::array<std::string, 23>& panelLines();

}  // namespace game
