// SPDX-License-Identifier: GPL-2.0-or-later
// The 80x25 text page: cells of a code page 437 character and a PC attribute, and the cursor.
#pragma once

#include <array>
#include <cstdint>

namespace console {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kCells = kRows * kColumns;

// Attribute bits: foreground 0-3, background 4-6, blink 7.
struct Cell {
  std::uint8_t code = 32;
  std::uint8_t attr = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Rows and columns are 1-based everywhere, as the game counts them.
struct TextPage {
  std::array<Cell, kCells> cells{};

  Cell& at(int row, int column) {
    return cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
  }
  const Cell& at(int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
  }
  friend bool operator==(const TextPage&, const TextPage&) = default;
};

struct CursorState {
  int row = 1;
  int column = 1;
  bool visible = false;  // shown only while the line editor waits for a key
  bool insert = false;   // the line editor is in insert mode: frontends show a taller cursor
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

// The attribute that the current colours give a written cell.
constexpr std::uint8_t attributeFor(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground % 16) + 16 * (background % 8) +
                                   (foreground >= 16 ? 128 : 0));
}

}  // namespace console
