// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up once per run, the new-game step and the joystick question.
#include "game/skier_game.h"

namespace game {
namespace {

int twoDigits(const std::string& text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

void runProgram(console::Console& console, const Settings& settings, const Hooks& hooks) {
  SkierGame game(console, hooks, settings);
  game.run();
}

void SkierGame::run() {
  startUp();
  // Each game returns here at its restart; the end of the program leaves by throwing.
  for (;;)
    startNewGame();
}

void resumeProgram(console::Console& console,
                   ResumePlace place,
                   const GameState& state,
                   const Settings& settings,
                   const Hooks& hooks) {
  SkierGame game(console, hooks, settings);
  game.resume(place, state);
}

void SkierGame::resume(ResumePlace place, const GameState& state) {
  state_ = state;
  // The rest of the game that was left at `place`, then the games after it, as run goes on.
  if (place == ResumePlace::kPass) {
    runMainLoop();
    runGameOver();
  } else {
    waitAtGameOver();
  }
  for (;;)
    startNewGame();
}

// The seconds times the minutes of the clock at start-up: a replay, whose clock starts where the
// recording's did, draws the same trees.
int SkierGame::seedFromClock() {
  const int seconds = twoDigits(con_.getClock(), 6);
  const int minutes = twoDigits(con_.getClock(), 3);
  return seconds * minutes;
}

void SkierGame::startUp() {
  con_.seedRandom(seedFromClock());
  con_.setTextMode();
  con_.setColors(7, 0, 7);
  con_.hideKeyLine();
  con_.clearScreen();
}

void SkierGame::startNewGame() {
  resetForNewGame();
  if (state_.joystickAsked != 1) askJoystick();
  drawFixedScreen();
  runMainLoop();
  runGameOver();
}

void SkierGame::resetForNewGame() {
  state_.tick = 0;
  state_.score = 0;
  state_.skierColumn = 20;
  state_.level = 1.0f;
  state_.treeRow[1] = 1;
  state_.treeColumn[1] = 10;
  state_.treeCount = 1;
}

void SkierGame::askJoystick() {
  con_.moveCursor(13, 30);
  const std::string answer = con_.readLine("         VUOI USARE IL JOYSTICK");
  state_.keyText = answer.substr(0, 1);
  if (state_.keyText == "Y") state_.useJoystick = 1;
  state_.joystickAsked = 1;
  con_.setColors(0, 7);
}

}  // namespace game
