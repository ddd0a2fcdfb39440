// SPDX-License-Identifier: GPL-2.0-or-later
// The choice between the whole page, all but its bottom row, and the size notice.
#include "platform/terminal/shown_rows.h"

#include <gtest/gtest.h>

#include <functional>

namespace platform {
namespace {

// The bottom bar of the first game: blanks in black on light grey.
console::TextPage pageWithGreyBar() {
  console::TextPage page;
  // Text outside row 25 must not affect the choice; every case carries this letter.
  page.at(1, 31) = {'P', 0x70};
  for (int column = 1; column <= console::kColumns; ++column)
    page.at(25, column) = {' ', 0x70};
  return page;
}

// The result is the number of page rows to show: 25 for the whole page, 24 for all but the bottom
// row, and 0 when the size notice has to take its place.
TEST(ShownRows, OneRowShortShowsTheTopWhileTheBottomRowIsBlank) {
  struct Case {
    const char* name;
    int columns, rows;
    // Edits the fresh page and cursor before the call, so each case states just its difference
    // from the grey bar and the default cursor.
    std::function<void(console::TextPage&, console::CursorState&)> change;
    int expected;
  };
  auto none = [](console::TextPage&, console::CursorState&) {};
  // With 25 rows or more the content of row 25 does not matter; it is looked at when the terminal
  // has exactly 24. Fewer than 80 columns or 24 rows gives 0 whatever the page holds.
  const Case cases[] = {
      {"80x25 shows everything", 80, 25, none, 25},
      {"larger shows everything", 132, 50, none, 25},
      {"80x25 with text on the bottom row", 80, 25,
       [](auto& page, auto&) { page.at(25, 1).code = 'X'; }, 25},
      {"80x24 with a grey bar of blanks", 80, 24, none, 24},
      {"wider and 24 rows", 100, 24, none, 24},
      {"code 0 and 255 are blanks too", 80, 24,
       [](auto& page, auto&) {
         page.at(25, 1).code = 0;
         // Blankness is judged by the character code alone: this cell's colours differ from the
         // bar's and it still counts as blank.
         page.at(25, 80) = {255, 0x8F};
       },
       24},
      {"a character on the bottom row", 80, 24,
       [](auto& page, auto&) { page.at(25, 80).code = '.'; }, 0},
      {"a block graphic on the bottom row", 80, 24,
       [](auto& page, auto&) { page.at(25, 40).code = 219; }, 0},
      {"the visible cursor on the bottom row", 80, 24,
       [](auto&, auto& cursor) {
         cursor = {25, 1, true};
       },
       0},
      {"a visible cursor beyond the page is drawn on the bottom row", 80, 24,
       [](auto&, auto& cursor) {
         // Row 40 is treated as row 25, so a visible cursor there blocks the 24-row view just as
         // one on row 25 does.
         cursor = {40, 1, true};
       },
       0},
      {"a hidden cursor on the bottom row", 80, 24,
       [](auto&, auto& cursor) {
         // The same position as the visible case, but hidden: nothing would be lost by leaving the
         // row out.
         cursor = {25, 1, false};
       },
       24},
      {"the visible cursor above it", 80, 24,
       [](auto&, auto& cursor) {
         cursor = {13, 63, true};
       },
       24},
      {"79 columns", 79, 25, none, 0},
      {"23 rows", 80, 23, none, 0},
  };
  for (const Case& c : cases) {
    console::TextPage page = pageWithGreyBar();
    console::CursorState cursor;
    c.change(page, cursor);
    EXPECT_EQ(shownRows(c.columns, c.rows, page, cursor), c.expected) << c.name;
  }
}

// The result is the screen row for the note, counted from 1, or 0 when there is none. Row 26 lies
// below the page and is free whatever the page holds; row 25 is lent to the note only while it is
// blank and has no visible cursor.
TEST(ShownRows, ANoteTakesTheRowBelowThePageOrABlankRow25) {
  struct Case {
    const char* name;
    int columns, rows;
    std::function<void(console::TextPage&, console::CursorState&)> change;
    int expected;
  };
  auto none = [](console::TextPage&, console::CursorState&) {};
  // A taller terminal does not push the note down: 50 rows still give 26. With 24 rows the answer
  // is 0 even though row 25 is blank, since that row is not on the screen.
  const Case cases[] = {
      {"26 rows: the row below the page", 80, 26, none, 26},
      {"more rows: still right below it", 132, 50, none, 26},
      {"26 rows, whatever row 25 holds", 80, 26,
       [](auto& page, auto&) { page.at(25, 1).code = 'X'; }, 26},
      {"25 rows, a blank row 25", 80, 25, none, 25},
      {"25 rows, codes 0 and 255 are blanks", 80, 25,
       [](auto& page, auto&) {
         page.at(25, 2).code = 0;
         page.at(25, 3).code = 255;
       },
       25},
      {"25 rows, the game's text on row 25 wins", 80, 25,
       [](auto& page, auto&) { page.at(25, 80).code = '.'; }, 0},
      {"25 rows, the visible cursor on row 25 wins", 80, 25,
       [](auto&, auto& cursor) {
         cursor = {25, 10, true};
       },
       0},
      {"25 rows, the cursor at the question", 80, 25,
       [](auto&, auto& cursor) {
         cursor = {13, 63, true};
       },
       25},
      {"24 rows: no row for it", 80, 24, none, 0},
      {"too narrow", 79, 30, none, 0},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case, because the change writes into the page and would otherwise carry
    // over.
    console::TextPage page = pageWithGreyBar();
    console::CursorState cursor;
    c.change(page, cursor);
    EXPECT_EQ(noteRow(c.columns, c.rows, page, cursor), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace platform
