// SPDX-License-Identifier: GPL-2.0-or-later
// The rows a new picture changes: cells, the cursor, the blink phase.
#include "platform/vga/changed_rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::vga::BlinkPhase;
using platform::vga::changedRows;
using platform::vga::DrawnPicture;
using platform::vga::RowMask;

// Row numbers count from 1 and row 1 is bit 0, so rows({5, 25}) is 1 << 4 | 1 << 24 = 0x01000010;
// a number below 1 would make the shift count negative, which is undefined.
RowMask rows(std::initializer_list<int> numbers) {
  RowMask mask = 0;
  for (int row : numbers)
    mask |= RowMask{1} << (row - 1);
  return mask;
}

TEST(ChangedRows, MarksChangedCellsTheCursorsRowsAndBlinkingRows) {
  DrawnPicture drawn;
  drawn.cursor = {3, 10, false};
  console::TextPage page = drawn.page;
  console::CursorState cursor = drawn.cursor;
  EXPECT_EQ(changedRows(drawn, page, cursor, {}), 0u);

  // A different character code or a different attribute alone is enough to mark a row.
  page.at(5, 80).code = 'x';
  page.at(25, 1).attr = 0x70;
  EXPECT_EQ(changedRows(drawn, page, cursor, {}), rows({5, 25}));

  page = drawn.page;
  cursor = {7, 1, true};  // shown, somewhere else: only its new row
  EXPECT_EQ(changedRows(drawn, page, cursor, {}), rows({7}));
  drawn.cursor = cursor;
  cursor.row = 8;  // moved: both rows
  EXPECT_EQ(changedRows(drawn, page, cursor, {}), rows({7, 8}));
  // With the first flag set the cursor does not show at row 8, so only row 7, where it was drawn,
  // has to change.
  EXPECT_EQ(changedRows(drawn, page, cursor, BlinkPhase{true, false}), rows({7}));
  drawn.cursor = cursor;
  cursor.insert = true;  // taller, in insert mode
  EXPECT_EQ(changedRows(drawn, page, cursor, {}), rows({8}));

  // Hiding the cursor in both states leaves the blinking cell as the only thing a phase can
  // affect.
  drawn.cursor = cursor = {1, 1, false};
  page.at(12, 40).attr = 0x87;  // blinking
  // Once the page counts as drawn, row 12 can be marked only by the change of phase.
  drawn.page = page;
  EXPECT_EQ(changedRows(drawn, page, cursor, BlinkPhase{false, true}), rows({12}));
  EXPECT_EQ(changedRows(drawn, page, cursor, BlinkPhase{true, false}), 0u);
}

TEST(ChangedRows, BandsAreTheRunsOfMarkedRows) {
  std::vector<std::pair<int, int>> bands;
  // Both ends of a band are inclusive, so a lone row 7 comes out as {7, 7}.
  platform::vga::forEachBand(rows({1, 2, 3, 7, 24, 25}),
                             [&](int first, int last) { bands.emplace_back(first, last); });
  EXPECT_EQ(bands, (std::vector<std::pair<int, int>>{{1, 3}, {7, 7}, {24, 25}}));
}

}  // namespace
