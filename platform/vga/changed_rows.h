// SPDX-License-Identifier: GPL-2.0-or-later
// Which text rows of a picture must be drawn again: what the page, the cursor or the blink phase
// changed since the picture was last drawn. Shared by every frontend that draws pixels.
#pragma once

#include <cstdint>

#include "console/text_page.h"
#include "platform/vga/text_renderer.h"

namespace platform::vga {

// Text rows as bits, row 1 the lowest.
using RowMask = std::uint32_t;
inline constexpr RowMask kAllRows = (RowMask{1} << console::kRows) - 1;

// What a picture was drawn from.
struct DrawnPicture {
  console::TextPage page;
  console::CursorState cursor;
  BlinkPhase blink;
};

// The rows whose pixels differ between `drawn` and the picture of page, cursor and blink now:
// changed cells, the cursor's old and new rows when it moved, showed or hid, and every row with
// a blinking cell when the characters' phase moved on.
RowMask changedRows(const DrawnPicture& drawn,
                    const console::TextPage& page,
                    const console::CursorState& cursor,
                    BlinkPhase blink);

// Calls draw(first, last) for each run of consecutive rows in the mask (1-based, inclusive).
template <typename Draw>
void forEachBand(RowMask rows, Draw draw) {
  for (int row = 1; row <= console::kRows;) {
    if (!(rows & (RowMask{1} << (row - 1)))) {
      ++row;
      continue;
    }
    int last = row;
    while (last < console::kRows && (rows & (RowMask{1} << last)))
      ++last;
    draw(row, last);
    row = last + 1;
  }
}

}  // namespace platform::vga
