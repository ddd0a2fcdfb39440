// SPDX-License-Identifier: GPL-2.0-or-later
// The trees: their descent, recycling at the bottom, new trees coming in, and the collision test.
#include <cmath>

#include "game/skier_game.h"

namespace game {
namespace {

// A column for a tree from one random draw: 2..25, in single precision: a double picks other
// columns.
std::int16_t randomTreeColumn(console::Console& con) {
  const float r = con.nextRandom();
  return static_cast<std::int16_t>(std::floor(r * 24.0f) + 2);
}

}  // namespace

bool SkierGame::advanceTrees() {
  GameState& s = state_;
  const int bound = s.treeCount;
  for (int i = 1; i <= bound; ++i) {
    const auto t = static_cast<std::size_t>(i);
    con_.moveCursor(s.treeRow[t], s.treeColumn[t] + 2);
    con_.printText(" ");
    ++s.treeRow[t];

    if (s.treeRow[t] == 23) {
      s.treeRow[t] = 1;
      s.score = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.score) + 10u);
      showScore();
      s.treeColumn[t] = randomTreeColumn(con_);
      s.level += 0.25f;
      for (int row = 23; row <= 24; ++row) {
        con_.moveCursor(row, 2);
        con_.printText("                            ");
      }
    }

    const bool room = s.maxTrees > s.treeCount;
    const float r = con_.nextRandom();  // drawn whether or not there is room
    const bool chance = std::floor(r * 50.0f) < 1.0f;
    if (room && chance) {
      ++s.treeCount;
      const auto added = static_cast<std::size_t>(s.treeCount);
      s.treeColumn[added] = randomTreeColumn(con_);
      s.treeRow[added] = 1;
    }

    drawTree(i);
    if (treeHitsSkier(i)) return true;
  }
  return false;
}

void SkierGame::drawTree(int i) {
  const auto t = static_cast<std::size_t>(i);
  const int row = state_.treeRow[t];
  const int column = state_.treeColumn[t];
  con_.setColors(2);
  con_.moveCursor(row, column + 1);
  con_.printText(" \xBA ");
  con_.moveCursor(row + 1, column);
  con_.printText(" /\xBA\\ ");
  con_.moveCursor(row + 2, column);
  con_.printText("//\xBA\\\\");
}

bool SkierGame::treeHitsSkier(int i) const {
  const auto t = static_cast<std::size_t>(i);
  const int row = state_.treeRow[t];
  const int column = state_.treeColumn[t];
  const int skier = state_.skierColumn;
  return row > 16 && row < 22 && column + 5 > skier + row - 17 && skier - row + 17 > column - 3;
}

}  // namespace game
