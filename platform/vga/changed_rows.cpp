// SPDX-License-Identifier: GPL-2.0-or-later
// The rows a new picture changes.
#include "platform/vga/changed_rows.h"

#include <algorithm>

namespace platform::vga {

// Compares what a picture was drawn from with what it should show now, by cells, then cursor, then
// blink phase, each step only adding rows to the mask.
RowMask changedRows(const DrawnPicture& drawn,
                    const console::TextPage& page,
                    const console::CursorState& cursor,
                    BlinkPhase blink) {
  RowMask rows = 0;
  auto mark = [&rows](int row) {
    // A cursor row outside the page is ignored, as it would otherwise give a bad shift or a bit
    // beyond the last row.
    if (row >= 1 && row <= console::kRows) rows |= RowMask{1} << (row - 1);
  };
  for (int row = 1; row <= console::kRows; ++row) {
    const console::Cell* now = &page.at(row, 1);
    if (!std::equal(now, now + console::kColumns, &drawn.page.at(row, 1))) mark(row);
  }
  const bool cursorNow = cursor.visible && blink.cursor;
  const bool cursorThen = drawn.cursor.visible && drawn.blink.cursor;
  const bool moved = cursor.row != drawn.cursor.row || cursor.column != drawn.cursor.column ||
                     cursor.insert != drawn.cursor.insert;
  // A visible cursor going from row 3 to row 5 marks both, bits 2 and 4; one hidden then and now
  // marks nothing, even if it moved.
  if (cursorThen && (!cursorNow || moved)) mark(drawn.cursor.row);
  if (cursorNow && (!cursorThen || moved)) mark(cursor.row);
  if (blink.characters != drawn.blink.characters) {
    for (int row = 1; row <= console::kRows; ++row) {
      const console::Cell* cells = &page.at(row, 1);
      if (std::any_of(cells, cells + console::kColumns,
                      [](const console::Cell& cell) { return (cell.attr & 0x80) != 0; })) {
        mark(row);
      }
    }
  }
  return rows;
}

}  // namespace platform::vga
