// SPDX-License-Identifier: GPL-2.0-or-later
// The game-over message, the wait for the player, and the restart.
#include "game/skier_game.h"

namespace game {

void SkierGame::runGameOver() {
  con_.setColors(12);
  con_.moveCursor(10, 10);
  con_.printLine("SEI MORTO");
  con_.moveCursor(11, 5);
  con_.printText("UN TASTO PER CONTINUARE");
  con_.moveCursor(12, 10);
  con_.printText("Q ED ESCI   ");
  con_.enableButtons();
  if (hooks_.onGameOver) hooks_.onGameOver(state_);

  // Keys typed during the game start nothing, not even a Q.
  while (!con_.pollKey().empty()) {
  }
  waitAtGameOver();
}

void SkierGame::waitAtGameOver() {
  for (;;) {
    if (hooks_.atResumePlace) hooks_.atResumePlace(ResumePlace::kGameOverWait, state_);
    state_.keyText = con_.pollKey();
    if (state_.keyText == "Q" || state_.keyText == "q") con_.endProgram();
    if (!state_.keyText.empty()) break;
    // Both buttons are queried in every cycle, so the latch of button 2 is always read and cleared.
    const bool bFirstPressed = con_.buttonState(2) == -1;
    const bool aSecondHeld = con_.buttonState(5) == -1;
    if (bFirstPressed || aSecondHeld) break;
  }

  con_.setColors(0, 0);
  con_.clearScreen();
  con_.setColors(7, 0);
}

}  // namespace game
