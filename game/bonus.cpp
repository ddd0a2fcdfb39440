// SPDX-License-Identifier: GPL-2.0-or-later
// The bonus marker: " 100 " sliding down once every 150 passes, and its pickup.
#include <cmath>

#include "game/skier_game.h"

namespace game {

void SkierGame::bonusStep() {
  GameState& s = state_;
  // Runs from 2 to 151, so the marker is on screen for 23 passes (rows 2 to 24) out of 150.
  s.bonusRow = static_cast<std::int16_t>(s.tick % 150 + 2);
  if (s.bonusRow < 25) {
    const int foreground = static_cast<int>(std::floor(con_.nextRandom() * 8.0f)) + 7;
    const int background = static_cast<int>(std::floor(con_.nextRandom() * 7.0f));
    con_.setColors(foreground, background);
    con_.moveCursor(s.bonusRow, 15);
    con_.printText(" 100 ");
    // The marker moves down one row a pass, so five blanks on black erase its previous position.
    con_.setColors(5, 0);
    con_.moveCursor(s.bonusRow - 1, 15);
    con_.printText("     ");
  }
  if (s.bonusRow == 19 && s.skierColumn > 11 && s.skierColumn < 20) {
    // Added as unsigned, since signed overflow would be undefined.
    s.score = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.score) + 100u);
    con_.playTune("MB O4 L32 CDEFGAB");
    showScore();
  }
}

}  // namespace game
