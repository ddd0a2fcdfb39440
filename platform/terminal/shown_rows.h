// SPDX-License-Identifier: GPL-2.0-or-later
// How many rows of the page a terminal of a given size shows.
#pragma once

#include "console/text_page.h"

namespace platform {

// The rows of the page (from the top) that a terminal of `columns` x `rows` cells shows: all 25
// when it has room; on a terminal exactly one row short, the top 24 while the bottom row holds only
// blanks (codes 0, 32 and 255, which the PC draws alike, in any attribute) and not the visible
// cursor; otherwise 0, and the terminal shows the size notice instead of the page.
int shownRows(int columns,
              int rows,
              const console::TextPage& page,
              const console::CursorState& cursor);

// The terminal row (1-based) where a note beside the page goes: the row below the page when the
// terminal has one; on a terminal of exactly 25 rows, row 25 while the page would leave it out on
// 24 (blanks only, not the cursor), so that the game's row 25 always wins; otherwise 0, nowhere.
int noteRow(int columns,
            int rows,
            const console::TextPage& page,
            const console::CursorState& cursor);

}  // namespace platform
