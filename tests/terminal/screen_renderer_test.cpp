// SPDX-License-Identifier: GPL-2.0-or-later
// The diffing renderer: what it writes for a first page, for changes, and for the cursor.
#include "platform/terminal/screen_renderer.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Renders text pages into a string through a ScreenRenderer whose terminal sequences are readable
// marks, then compares that string exactly. The renderer remembers what it last wrote, so most
// tests render a base page first, change some cells and check only the difference. Page cells and
// cursor states count from 1, but the moves built here count from 0: page cell (5, 10) appears as
// "{@4,9}". Later tests limit the rows or hold back the last cell and check which cells are still
// written.
std::string at(int row, int column) {
  return "{@" + std::to_string(row) + "," + std::to_string(column) + "}";
}

ScreenRenderer fakeRenderer() {
  // The marks are, in order, reset, blink, bold, foreground and background. In 16-colour mode the
  // blank page's attribute 7 therefore shows as "{f7}{g0}".
  StyleCapabilities styles{"{0}", "{B}", "{b}",
                           [](int n) { return "{f" + std::to_string(n) + "}"; },
                           [](int n) { return "{g" + std::to_string(n) + "}"; }};
  return ScreenRenderer(AttributeStyle(ColourMode::k16, styles),
                        CursorStrings{at, "{show}", "{hide}"});
}

// Returns just what this one call wrote. The default cursor is a hidden one, so a renderer's first
// call ends in "{hide}".
std::string render(ScreenRenderer& renderer,
                   const console::TextPage& page,
                   console::CursorState cursor = {}) {
  std::string out;
  renderer.render(page, cursor, out);
  return out;
}

TEST(ScreenRenderer, FirstPageDrawsEveryCellOnce) {
  ScreenRenderer renderer = fakeRenderer();
  console::TextPage page;
  page.at(1, 1).code = 219;  // a full block, three bytes of UTF-8
  const std::string out = render(renderer, page);
  // One move to the top left; a new move at each row, since the last column leaves the cursor
  // in a state terminals disagree on.
  std::string expected;
  for (int row = 0; row < console::kRows; ++row) {
    expected += at(row, 0);
    // The style is written once, before the very first cell, because all 2000 cells share one
    // attribute. The block plus 79 blanks make up the 80 columns.
    if (row == 0)
      expected += "{0}{f7}{g0}\u2588" + std::string(79, ' ');
    else
      expected += std::string(80, ' ');
  }
  // The first page has to state the cursor's visibility; the second render below writes nothing,
  // so it is not repeated.
  expected += "{hide}";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(render(renderer, page), "") << "an unchanged page writes nothing";
}

TEST(ScreenRenderer, WritesOnlyChangedCells) {
  ScreenRenderer renderer = fakeRenderer();
  console::TextPage page;
  render(renderer, page);

  struct Change {
    int row, column;
    console::Cell cell;
  };
  struct Case {
    const char* name;
    std::vector<Change> changes;
    std::string expected;
  };
  // In the short gap, columns 11 and 12 are unchanged but written again as two blanks, whereas the
  // gap from 10 to 30 costs a move. In the colour case 0x0C to 0x1C alters only the background, so
  // "{g4}" comes without a new foreground. The next-row case needs its own move although the cells
  // follow each other on the page.
  const Case cases[] = {
      {"one cell", {{5, 10, {'X', 7}}}, at(4, 9) + "X"},
      {"neighbours in one run", {{5, 10, {'A', 7}}, {5, 11, {'B', 7}}}, at(4, 9) + "AB"},
      {"a short gap is written again instead of a move",
       {{5, 10, {'A', 7}}, {5, 13, {'B', 7}}},
       at(4, 9) + "A  B"},
      {"a long gap is a move",
       {{5, 10, {'A', 7}}, {5, 30, {'B', 7}}},
       at(4, 9) + "A" + at(4, 29) + "B"},
      {"colour changes within a run",
       {{2, 1, {'a', 0x0C}}, {2, 2, {'b', 0x1C}}},
       at(1, 0) + "{f9}a{g4}b"},
      {"next row", {{7, 80, {'x', 7}}, {8, 1, {'y', 7}}}, at(6, 79) + "x" + at(7, 0) + "y"},
  };
  for (const Case& c : cases) {
    // A fresh renderer for each case keeps the cells and style left by one case out of the next.
    ScreenRenderer r = fakeRenderer();
    console::TextPage before;
    // Every case but the colour ones starts from the style of the blank page.
    render(r, before);
    console::TextPage after = before;
    for (const Change& change : c.changes)
      after.at(change.row, change.column) = change.cell;
    EXPECT_EQ(render(r, after), c.expected) << c.name;
  }
}

TEST(ScreenRenderer, GapInAnotherColourIsAMove) {
  ScreenRenderer renderer = fakeRenderer();
  console::TextPage page;
  // The blank between the two letters gets a blue background. Writing it again would take a style
  // change there and another back, so even this gap of one cell is skipped with a move.
  page.at(5, 11).attr = 0x17;
  render(renderer, page);
  page.at(5, 10).code = 'A';
  page.at(5, 12).code = 'B';
  EXPECT_EQ(render(renderer, page), at(4, 9) + "A" + at(4, 11) + "B");
}

TEST(ScreenRenderer, CursorIsShownWhereItStandsOnlyWhileVisible) {
  ScreenRenderer renderer = fakeRenderer();
  console::TextPage page;
  render(renderer, page);
  // Showing the cursor takes a move first, because the last write left it elsewhere.
  EXPECT_EQ(render(renderer, page, {13, 39, true}), at(12, 38) + "{show}");
  page.at(13, 39).code = 'N';
  // The cursor already stands at column 39, so N needs no move, and writing it carries the cursor
  // on to column 40, just where it is wanted.
  EXPECT_EQ(render(renderer, page, {13, 40, true}), "N") << "the echo leaves it in place";
  // A hidden cursor's position does not matter, so no move to row 14 is written.
  EXPECT_EQ(render(renderer, page, {14, 1, false}), "{hide}");
  EXPECT_EQ(render(renderer, page, {14, 1, false}), "");
}

TEST(ScreenRenderer, InvalidateDrawsAllAgain) {
  ScreenRenderer renderer = fakeRenderer();
  console::TextPage page;
  const std::string first = render(renderer, page);
  renderer.invalidate();
  // Equality with the first output means that the style and the cursor's visibility are sent again
  // too, not just the cells.
  EXPECT_EQ(render(renderer, page), first);
}

TEST(ScreenRenderer, CanLeaveTheBottomRightCellAlone) {
  ScreenRenderer renderer = fakeRenderer();
  // On many terminals a character written in the bottom right cell can scroll the screen.
  renderer.setSkipLastCell(true);
  console::TextPage page;
  const std::string out = render(renderer, page);
  const std::string lastRow = at(24, 0) + std::string(79, ' ') + "{hide}";
  EXPECT_EQ(out.substr(out.size() - lastRow.size()), lastRow);
  page.at(25, 80).code = 'Z';
  page.at(25, 79).code = 'Y';
  // Z at column 80 is held back, while its changed neighbour at column 79 is still written.
  EXPECT_EQ(render(renderer, page), at(24, 78) + "Y");
}

TEST(ScreenRenderer, TwentyFourRowsLeaveTheBottomRowOut) {
  ScreenRenderer renderer = fakeRenderer();
  renderer.setRows(24);
  console::TextPage page;
  page.at(25, 1).code = 'Z';
  const std::string out = render(renderer, page, {25, 1, true});
  EXPECT_EQ(out.find('Z'), std::string::npos);
  EXPECT_EQ(out.find(at(24, 0)), std::string::npos);
  // The cursor asked for at row 25 is moved to row 24, which is 23 counted from 0, and keeps its
  // column.
  const std::string end = at(23, 0) + std::string(80, ' ') + at(23, 0) + "{show}";
  EXPECT_EQ(out.substr(out.size() - end.size()), end)
      << "a cursor below the rows shown stands on the last of them";
  page.at(25, 2).code = 'Y';
  EXPECT_EQ(render(renderer, page, {25, 1, true}), "");

  // Back to 25 rows: everything is drawn anew, the bottom row included.
  renderer.setRows(25);
  const std::string all = render(renderer, page);
  // Z and Y were both set while row 25 was left out, and both must turn up now.
  EXPECT_NE(all.find(at(24, 0) + "ZY"), std::string::npos);
}

TEST(ScreenRenderer, TwentyFourRowsCanLeaveTheirLastCellAlone) {
  ScreenRenderer renderer = fakeRenderer();
  renderer.setRows(24);
  renderer.setSkipLastCell(true);
  console::TextPage page;
  const std::string out = render(renderer, page);
  const std::string lastRow = at(23, 0) + std::string(79, ' ') + "{hide}";
  EXPECT_EQ(out.substr(out.size() - lastRow.size()), lastRow);
  // The cell held back is the last of the rows in use, so with 24 rows it is (24, 80) rather than
  // (25, 80).
  page.at(24, 80).code = 'Z';
  page.at(24, 79).code = 'Y';
  EXPECT_EQ(render(renderer, page), at(23, 78) + "Y");
}

}  // namespace
}  // namespace platform
