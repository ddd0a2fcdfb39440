// SPDX-License-Identifier: GPL-2.0-or-later
// The writing rules of the text page: wrapping, the new line before a long text, scrolling.
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

// Writes texts from chosen cursor positions and reads back rows, cursor, scroll count and
// attributes. In the table test, marks go on rows 25 and 1 before the text under test is printed,
// and tell afterwards which rows moved. The row helper returns the full width, blanks included.
std::string rowText(const TextScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) {
    text += static_cast<char>(screen.page().at(row, column).code);
  }
  return text;
}

// kLine adds a new line after the text; kText prints the text alone.
enum class Op { kText, kLine };

struct WriteCase {
  const char* name;
  int row, column;
  Op op;
  std::size_t length;
  int endRow, endColumn;
  std::uint64_t scrolls;
};

TEST(TextScreenTest, WritingRulesMoveTheCursorAndScrollOnlyRowsOneToTwentyFour) {
  const WriteCase cases[] = {
      {"51 from row 23 col 30 fills the row exactly", 23, 30, Op::kText, 51, 24, 1, 0},
      {"the same with a new line scrolls", 23, 30, Op::kLine, 51, 24, 1, 1},
      {"52 from col 30 first goes to a new line", 23, 30, Op::kText, 52, 24, 53, 0},
      {"79 on row 25 scroll nothing", 25, 1, Op::kText, 79, 25, 80, 0},
      {"an 80th on row 25 scrolls", 25, 1, Op::kText, 80, 24, 1, 1},
      {"from column 1 a long text just wraps", 1, 1, Op::kText, 85, 2, 6, 0},
      {"3 at column 79 start on the next row", 5, 79, Op::kText, 3, 6, 4, 0},
      {"2 at column 79 stay on the row and wrap", 5, 79, Op::kText, 2, 6, 1, 0},
      {"a new line on row 24 scrolls", 24, 10, Op::kLine, 0, 24, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen screen;
    screen.moveCursor(25, 1);
    screen.printText("BOTTOM");
    screen.moveCursor(1, 1);
    screen.printText("TOP");
    screen.moveCursor(c.row, c.column);
    // A text longer than the rest of its row first goes to a new line, unless it starts in column
    // 1. From column 30 there are 51 places, so 51 characters fit, while 52 start on row 24 and
    // leave the cursor at column 53.
    screen.printText(std::string(c.length, 'x'));
    if (c.op == Op::kLine) screen.newLine();
    EXPECT_EQ(screen.cursor().row, c.endRow);
    EXPECT_EQ(screen.cursor().column, c.endColumn);
    EXPECT_EQ(screen.scrolls(), c.scrolls);
    // Row 25 never scrolls; rows 1..24 do.
    EXPECT_EQ(rowText(screen, 25).substr(0, 6), c.row == 25 ? "xxxxxx" : "BOTTOM");
    // The case on row 1 overwrites TOP itself, so the mark says nothing there.
    if (c.row != 1) {
      EXPECT_EQ(rowText(screen, 1).substr(0, 3) == "TOP", c.scrolls == 0);
    }
  }
}

TEST(TextScreenTest, ScrollBlanksRowTwentyFourInTheCurrentAttribute) {
  TextScreen screen;
  screen.moveCursor(24, 1);
  screen.printText("LAST");
  screen.setForeground(2);
  screen.setBackground(4);
  // LAST was printed before the colours changed; the blanked row takes the new ones, background 4
  // and foreground 2, as 0x42.
  screen.newLine();
  EXPECT_EQ(rowText(screen, 23).substr(0, 4), "LAST");
  EXPECT_EQ(rowText(screen, 24), std::string(80, ' '));
  EXPECT_EQ(screen.page().at(24, 1).attr, 0x42);
}

TEST(TextScreenTest, AttributeOfTheCurrentColours) {
  EXPECT_EQ(attributeFor(7, 0), 0x07);
  EXPECT_EQ(attributeFor(0, 7), 0x70);
  // 20 is 16 + 4: the 16 becomes the blink bit 0x80, beside 0x10 for background 1 and 4 for the
  // foreground.
  EXPECT_EQ(attributeFor(20, 1), 0x94);  // blinking red on blue
  EXPECT_EQ(attributeFor(31, 15), 0xFF);
  EXPECT_EQ(attributeFor(12, 9), 0x1C);  // background 8..15 count as 0..7
}

}  // namespace
}  // namespace console
