// SPDX-License-Identifier: GPL-2.0-or-later
// The page hash against an FNV-1a written out here from its definition, and the screen dump.
#include <gtest/gtest.h>

#include <vector>

#include "platform/recording/page_hash.h"
#include "platform/shared/screen_dump.h"

namespace platform {
namespace {

// Pages are flattened to bytes by pageBytes, folded by referenceFnv1a, and the result is compared
// with pageHash, so the production hash is judged by a second implementation that shares no code
// with it. The reference is itself pinned to a known value first. The dump test takes another way:
// it builds the complete expected text by hand from a few cells with special codes on an otherwise
// default page.
std::uint64_t referenceFnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t hash = 14695981039346656037u;
  for (std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211u;
  }
  return hash;
}

// Rows and columns count from 1. Each cell gives its code and then its attribute, so 25 rows of 80
// columns make 4000 bytes.
std::vector<std::uint8_t> pageBytes(const console::TextPage& page) {
  std::vector<std::uint8_t> bytes;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      bytes.push_back(page.at(row, column).code);
      bytes.push_back(page.at(row, column).attr);
    }
  }
  return bytes;
}

TEST(PageHash, IsFnv1aOfCodeThenAttributeRowByRow) {
  // The reference itself, against the published value for "a".
  ASSERT_EQ(referenceFnv1a({'a'}), 0xAF63DC4C8601EC8Cu);

  console::TextPage zero;
  for (auto& cell : zero.cells)
    cell = console::Cell{0, 0};
  // Zero bytes still change the hash, because each one multiplies it, so the count of 4000 matters
  // here.
  EXPECT_EQ(pageHash(zero), referenceFnv1a(std::vector<std::uint8_t>(4000, 0)));

  console::TextPage mixed;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      // Neighbouring cells differ, so a wrong walking order shows: row 1, column 2 gives code 9,
      // row 2, column 1 gives 15.
      mixed.at(row, column) = console::Cell{static_cast<std::uint8_t>(row * 7 + column),
                                            static_cast<std::uint8_t>(row ^ (column << 2))};
    }
  }
  EXPECT_EQ(pageHash(mixed), referenceFnv1a(pageBytes(mixed)));

  // Swapping a code and its attribute must change the hash.
  console::TextPage swapped = zero;
  // The two pages feed 1, 0 and 0, 1 into the hash.
  swapped.at(1, 1) = console::Cell{1, 0};
  console::TextPage other = zero;
  other.at(1, 1) = console::Cell{0, 1};
  EXPECT_NE(pageHash(swapped), pageHash(other));
}

TEST(PageHash, TextIsSixteenUpperCaseHexDigits) {
  EXPECT_EQ(hashText(0x0123456789ABCDEFu), "0123456789ABCDEF");
  EXPECT_EQ(hashText(0), "0000000000000000");
  EXPECT_EQ(hashText(0xAF63DC4C8601EC8Cu), "AF63DC4C8601EC8C");
}

TEST(ScreenDump, RowsOfGlyphsThenAttributesThenTheCursor) {
  console::TextPage page;  // spaces, 7 on 0
  page.at(1, 1) = console::Cell{'A', 0x1E};
  page.at(1, 2) = console::Cell{'B', 0x9F};
  page.at(1, 3) = console::Cell{0, 0x07};     // shown as a space
  page.at(1, 4) = console::Cell{1, 0x07};     // the smiling face
  page.at(2, 80) = console::Cell{179, 0x70};  // a vertical line
  page.at(25, 1) = console::Cell{255, 0x00};  // a no-break space
  page.at(25, 80) = console::Cell{219, 0x4F};
  const console::CursorState cursor{3, 7, false};

  std::string expected;
  const std::string spaces80(80, ' ');
  // Code 0 becomes the space after AB; four glyphs and 76 spaces fill the 80 columns.
  expected += "AB \u263A" + std::string(76, ' ') + "\n";
  expected += std::string(79, ' ') + "\u2502\n";
  for (int row = 3; row <= 24; ++row)
    expected += spaces80 + "\n";
  expected += "\u00A0" + std::string(78, ' ') + "\u2588\n";
  expected += "--\n";
  std::string sevens;
  for (int i = 0; i < 80; ++i)
    sevens += "07";
  // Two hex digits a cell: four cells replace the first eight digits.
  expected += "1E9F0707" + sevens.substr(8) + "\n";
  expected += sevens.substr(2) + "70\n";
  for (int row = 3; row <= 24; ++row)
    expected += sevens + "\n";
  expected += "00" + sevens.substr(4) + "4F\n";
  expected += "cursor 3 7\n";

  EXPECT_EQ(screenDump(page, cursor), expected);
}

}  // namespace
}  // namespace platform
