// SPDX-License-Identifier: GPL-2.0-or-later
// The VGA renderer's pixels: glyphs from the font, the ninth column, colours, blinking, the cursor.
#include "platform/vga/text_renderer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/vga/font_8x16.h"

namespace platform::vga {
namespace {

// A render destination that owns its memory: target.pixels points into the pixels vector, so a
// copied Frame would still draw into the original's buffer. Tests pass target to render() and then
// read the result through text() and cell().
struct Frame {
  std::vector<std::uint32_t> pixels;
  Target target;

  explicit Frame(int borderX = 0, int borderY = 0) {
    target.borderX = borderX;
    target.borderY = borderY;
    // The three spare pixels a row skew the picture of a renderer that steps by width instead of
    // pitch, so the pixel checks catch it.
    target.pitchPixels = target.width() + 3;  // rows need not be packed
    // The filler reads back as 0x345678, none of the sixteen colours, so a text pixel that
    // render() leaves unwritten fails its comparison.
    pixels.assign(static_cast<std::size_t>(target.pitchPixels * target.height()), 0x12345678);
    // Taken after assign(), which allocates the buffer; an earlier pointer would not point to it.
    target.pixels = pixels.data();
  }
  // A pixel of the text area, as 0xRRGGBB.
  std::uint32_t text(int x, int y) const {
    return pixels[static_cast<std::size_t>((y + target.borderY) * target.pitchPixels + x +
                                           target.borderX)] &
           0xFFFFFF;
  }
  // Rows and columns count from 1, as in TextPage::at: cell(13, 40, 0, 0) is text(351, 192). An x
  // of kCellWidth or more runs on into the next column.
  std::uint32_t cell(int row, int column, int x, int y) const {
    return text((column - 1) * kCellWidth + x, (row - 1) * kCellHeight + y);
  }
};

console::TextPage blankPage() {
  // Light grey spaces on black, so a cell that a test leaves alone shows as 0x000000 throughout.
  console::TextPage page;
  for (auto& cell : page.cells)
    cell = console::Cell{32, 0x07};
  return page;
}

TEST(TextRenderer, DrawsGlyphsFromTheFontInTheirCells) {
  // The low four bits of an attribute choose the foreground and the next three the background:
  // 0x1E is colour 14 on colour 1. The first, a middle and the last cell together show a wrong row
  // or column offset.
  console::TextPage page = blankPage();
  page.at(1, 1) = {'A', 0x1E};     // yellow on blue
  page.at(13, 40) = {0x03, 0x4F};  // the heart, white on red
  page.at(25, 80) = {'g', 0x70};   // black on light grey, the last cell
  Frame frame;
  render(page, console::CursorState{}, 0, BlinkPhase{}, frame.target);

  struct Case {
    int row, column;
    std::uint8_t code;
    std::uint32_t fg, bg;
  };
  for (const Case& c : {Case{1, 1, 'A', 0xFFFF55, 0x0000AA}, Case{13, 40, 0x03, 0xFFFFFF, 0xAA0000},
                        Case{25, 80, 'g', 0x000000, 0xAAAAAA}}) {
    const Glyph& glyph = kFont8x16[c.code];
    int lit = 0;
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Bit 7 is the leftmost pixel: x = 3 tests 0x10.
        const bool on = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
        lit += on;
        ASSERT_EQ(frame.cell(c.row, c.column, x, y), on ? c.fg : c.bg)
            << "code " << int(c.code) << " at " << x << "," << y;
      }
      ASSERT_EQ(frame.cell(c.row, c.column, 8, y), c.bg) << "ninth column, row " << y;
    }
    // A blank glyph would match a cell of pure background in the loop above, so the font itself
    // must have some ink.
    EXPECT_GT(lit, 10) << "the font has a real glyph for code " << int(c.code);
  }
  // Neighbours keep the page's own colours.
  EXPECT_EQ(frame.cell(13, 41, 0, 0), 0x000000u);
}

TEST(TextRenderer, OnlyLineDrawingCodesRepeatTheEighthColumn) {
  struct Case {
    std::uint8_t code;
    bool repeats;
  };
  // 0xC0 and 0xDF are the ends of the range that repeats; 0xBF and 0xE0 lie just outside it.
  const Case cases[] = {{0xC4, true},  {0xC0, true},  {0xDF, true},  {0xDB, true}, {0xCD, true},
                        {0xBF, false}, {0xE0, false}, {0xB3, false}, {'_', false}};
  for (const Case& c : cases) {
    console::TextPage page = blankPage();
    page.at(5, 10) = {c.code, 0x0F};
    Frame frame;
    render(page, console::CursorState{}, 0, BlinkPhase{}, frame.target);
    for (int y = 0; y < kCellHeight; ++y) {
      const std::uint32_t eighth = frame.cell(5, 10, 7, y);
      const std::uint32_t ninth = frame.cell(5, 10, 8, y);
      ASSERT_EQ(ninth, c.repeats ? eighth : 0x000000u) << "code " << int(c.code) << " row " << y;
    }
  }
  // The horizontal line is unbroken across two cells.
  console::TextPage page = blankPage();
  page.at(2, 2) = {0xC4, 0x07};
  page.at(2, 3) = {0xC4, 0x07};
  Frame frame;
  render(page, console::CursorState{}, 0, BlinkPhase{}, frame.target);
  // The line's row is searched for, not assumed. If none is lit it stays -1, and the assertion
  // stops the test before that row is read.
  int lineRow = -1;
  for (int y = 0; y < kCellHeight && lineRow < 0; ++y) {
    if (frame.cell(2, 2, 0, y) == 0xAAAAAA) lineRow = y;
  }
  ASSERT_GE(lineRow, 0);
  // Eighteen pixels from the first cell's left edge: x = 8 is its ninth column, x = 9 the first
  // pixel of the next cell.
  for (int x = 0; x < 2 * kCellWidth; ++x)
    EXPECT_EQ(frame.cell(2, 2, x, lineRow), 0xAAAAAAu) << x;
}

TEST(TextRenderer, ShowsTheSixteenColoursExactlyAndTheBorder) {
  // Indexed by colour number. Entry 6 is brown, with half the green that the pattern of its
  // neighbours would give.
  const std::uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                      0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  console::TextPage page = blankPage();
  for (int colour = 0; colour < 16; ++colour) {
    page.at(3, 1 + colour) = {0xDB, static_cast<std::uint8_t>(colour)};  // full block: foreground
    page.at(4, 1 + colour) = {' ',
                              static_cast<std::uint8_t>(colour << 4)};  // background, bit 7 too
  }
  Frame frame(kCellWidth * 2, kCellHeight);
  render(page, console::CursorState{}, 6, BlinkPhase{}, frame.target);
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(frame.cell(3, 1 + colour, 4, 8), expected[colour]) << "foreground " << colour;
    // Bit 7 is the blink, so background 8..15 shows as 0..7.
    EXPECT_EQ(frame.cell(4, 1 + colour, 4, 8), expected[colour & 7]) << "background " << colour;
  }
  // Border: corners and the margins beside the text area, brown.
  const Target& t = frame.target;
  // The points beside the text area touch it, so a border one pixel too narrow fails.
  for (auto [x, y] : {std::pair{0, 0},
                      {t.width() - 1, t.height() - 1},
                      {t.borderX - 1, 200},
                      {t.width() - t.borderX, 200},
                      {400, t.borderY - 1}}) {
    // Read straight from the buffer, because text() would add the border offsets and mask off the
    // top byte, which must be 0xFF here.
    EXPECT_EQ(frame.pixels[static_cast<std::size_t>(y * t.pitchPixels + x)], 0xFFAA5500u)
        << x << "," << y;
  }
  // The bytes of a canvas: R, G, B, A.
  const std::uint32_t word = pixelOf(6, PixelFormat::kRgba8888);
  // Compared byte by byte, since the order in memory is what counts and the word's value depends
  // on the processor's byte order.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&word);
  EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}),
            (std::vector<int>{0xAA, 0x55, 0x00, 0xFF}));
}

TEST(TextRenderer, BlinksCharactersAndTheCursorAtTheRetraceRate) {
  // 16 retraces at 70 Hz are 228.6 ms; the cursor changes every 8 (114.3 ms).
  struct Case {
    std::int64_t ms;
    BlinkPhase phase;
  };
  // The first flag is the characters', the second the cursor's. Eight retraces end at 114.3 ms, so
  // 114 is still in the first phase and 115 in the second; both flags repeat after 32 retraces,
  // 457.1 ms. At 1000 ms, 70 retraces have passed: 8 whole cursor phases and 4 character phases,
  // both even, so both show.
  for (const Case& c :
       {Case{0, {true, true}}, Case{114, {true, true}}, Case{115, {true, false}},
        Case{228, {true, false}}, Case{229, {false, true}}, Case{343, {false, false}},
        Case{458, {true, true}}, Case{1000, {true, true}}}) {
    EXPECT_EQ(blinkPhaseAt(c.ms), c.phase) << c.ms << " ms";
  }
  EXPECT_EQ(nextBlinkChangeMs(0), 115);
  EXPECT_EQ(nextBlinkChangeMs(114), 115);
  // Asked at the very moment of a change, it gives the following one, so a caller waiting for it
  // does not wake again at once.
  EXPECT_EQ(nextBlinkChangeMs(115), 229);

  console::TextPage page = blankPage();
  page.at(10, 10) = {0xDB, 0x80 | 0x10 | 0x0E};  // blinking yellow on blue
  page.at(10, 20) = {'x', 0x02};
  const console::CursorState cursor{10, 20, true};
  // Either a blinking cell or a visible cursor is enough to make the picture depend on time.
  EXPECT_TRUE(dependsOnBlink(page, console::CursorState{}));
  EXPECT_FALSE(dependsOnBlink(blankPage(), console::CursorState{}));
  EXPECT_TRUE(dependsOnBlink(blankPage(), cursor));

  Frame shown;
  render(page, cursor, 0, BlinkPhase{true, true}, shown.target);
  EXPECT_EQ(shown.cell(10, 10, 4, 8), 0xFFFF55u);
  for (int x = 0; x < kCellWidth; ++x) {
    EXPECT_EQ(shown.cell(10, 20, x, 14), 0x00AA00u) << x;  // the underline, in the cell's colour
    EXPECT_EQ(shown.cell(10, 20, x, 15), 0x00AA00u) << x;
  }
  EXPECT_EQ(shown.cell(10, 20, 0, 13), 0x000000u);

  // Insert mode: the lower half of the cell.
  Frame insert;
  render(page, console::CursorState{10, 20, true, true}, 0, BlinkPhase{true, true}, insert.target);
  for (int y = 0; y < kCellHeight; ++y) {
    // Above row 8 the cell must equal the one in the shown frame, whose underline starts only at
    // row 14, so the glyph's upper half is untouched.
    EXPECT_EQ(insert.cell(10, 20, 4, y), y >= 8 ? 0x00AA00u : shown.cell(10, 20, 4, y)) << y;
  }

  Frame hidden;
  render(page, cursor, 0, BlinkPhase{false, false}, hidden.target);
  EXPECT_EQ(hidden.cell(10, 10, 4, 8), 0x0000AAu);  // only the background
  EXPECT_EQ(hidden.cell(10, 20, 4, 15), 0x000000u);

  Frame invisible;
  // The phase would show a cursor here; the cursor's own visible flag must win.
  render(page, console::CursorState{10, 20, false}, 0, BlinkPhase{true, true}, invisible.target);
  EXPECT_EQ(invisible.cell(10, 20, 4, 15), 0x000000u);
}

}  // namespace
}  // namespace platform::vga
