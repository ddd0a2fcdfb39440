// SPDX-License-Identifier: GPL-2.0-or-later
// The choice between the whole page, all but its bottom row, and the size notice; and the row a
// note takes.
#include "platform/terminal/shown_rows.h"

#include <algorithm>

namespace platform {
namespace {

bool blankGlyph(std::uint8_t code) {
  return code == 0 || code == 32 || code == 255;
}

}  // namespace

int shownRows(int columns,
              int rows,
              const console::TextPage& page,
              const console::CursorState& cursor) {
  if (columns < console::kColumns || rows < console::kRows - 1) return 0;
  if (rows >= console::kRows) return console::kRows;
  // The renderer puts a cursor beyond the page on its edge, so count it where it would be drawn.
  if (cursor.visible && std::clamp(cursor.row, 1, console::kRows) == console::kRows) return 0;
  for (int column = 1; column <= console::kColumns; ++column) {
    if (!blankGlyph(page.at(console::kRows, column).code)) return 0;
  }
  return console::kRows - 1;
}

int noteRow(int columns,
            int rows,
            const console::TextPage& page,
            const console::CursorState& cursor) {
  if (columns < console::kColumns || rows < console::kRows) return 0;
  if (rows > console::kRows) return console::kRows + 1;
  return shownRows(columns, rows - 1, page, cursor) == rows - 1 ? console::kRows : 0;
}

}  // namespace platform
