// SPDX-License-Identifier: GPL-2.0-or-later
// GameState: the one record that holds every variable of the game.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace game {

inline constexpr int kMaxTrees = 10;

struct GameState {
  // Passes since the game began. Kept wider than 16 bits: a 16-bit count wraps at pass 32768, and
  // the bonus row derived from it would then leave the screen and stop the program.
  std::int64_t tick = 0;
  // Kept in 32 bits and shown in full, rather than turning negative past 32767.
  std::int32_t score = 0;
  std::int16_t skierColumn = 0;
  std::int16_t direction = 0;  // -1 left, 0 still, +1 right; carried into the next game
  float level = 0.0f;
  std::int16_t maxTrees = 0;
  std::int16_t treeCount = 0;
  // Entries 1..10 as the trees are counted; index 0 is never used.
  std::array<std::int16_t, kMaxTrees + 1> treeColumn{};
  std::array<std::int16_t, kMaxTrees + 1> treeRow{};
  std::int16_t bonusRow = 0;
  std::int16_t useJoystick = 0;
  std::int16_t joystickAsked = 0;
  std::int16_t joystickX = 0;
  std::string keyText;
};

}  // namespace game
