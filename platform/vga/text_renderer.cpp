// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing of the text page into pixels, one scan line of cells at a time.
#include "platform/vga/text_renderer.h"

#include <algorithm>
#include <cstring>

#include "platform/vga/font_8x16.h"

namespace platform::vga {
namespace {

// The normal cursor covers the cell from this row down to its bottom.
constexpr int kCursorFirstRow = 14;
constexpr int kInsertCursorFirstRow = 8;  // the lower half of the cell
constexpr int kFullRow = 0x1FF;           // all nine pixels of a cell row

// Each glyph row widened to the cell's nine pixels, bit 8 leftmost.
struct WideFont {
  std::array<std::array<std::uint16_t, kGlyphHeight>, 256> rows{};
  WideFont() {
    for (int code = 0; code < 256; ++code) {
      // These codes repeat their eighth pixel in the ninth column so that horizontal lines join
      // from cell to cell; the others get a blank ninth. A glyph row of 0xFF becomes 0x1FF here
      // and 0x1FE elsewhere.
      const bool lineDrawing = code >= 0xC0 && code <= 0xDF;
      for (int y = 0; y < kGlyphHeight; ++y) {
        const int bits = kFont8x16[static_cast<std::size_t>(code)][static_cast<std::size_t>(y)];
        rows[static_cast<std::size_t>(code)][static_cast<std::size_t>(y)] =
            static_cast<std::uint16_t>((bits << 1) | (lineDrawing ? (bits & 1) : 0));
      }
    }
  }
};

const WideFont& wideFont() {
  // Built once, on the first call, and shared by all later ones.
  static const WideFont font;
  return font;
}

void fill(std::uint32_t* row, int count, std::uint32_t value) {
  for (int i = 0; i < count; ++i)
    row[i] = value;
}

}  // namespace

std::uint32_t pixelOf(int colour, PixelFormat format) {
  // The mask keeps the index within sixteen colours, so 17 gives colour 1.
  const std::uint32_t rgb = kPalette[static_cast<std::size_t>(colour & 15)];
  if (format == PixelFormat::kXrgb8888) return 0xFF000000u | rgb;
  // The other format is defined by byte order in memory, R, G, B, then 0xFF, so the bytes are
  // copied into the word rather than shifted, which would depend on the machine's endianness.
  const unsigned char bytes[4] = {static_cast<unsigned char>(rgb >> 16),
                                  static_cast<unsigned char>(rgb >> 8),
                                  static_cast<unsigned char>(rgb), 0xFF};
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The first flag flips every 16 retraces and the second every 8, both starting true; at retrace 20
// the first is false (20 / 16 = 1) and the second true (20 / 8 = 2). Negative times count as 0.
BlinkPhase blinkPhaseAt(std::int64_t elapsedMs) {
  const std::int64_t retrace = (elapsedMs < 0 ? 0 : elapsedMs) * kRetracesPerSecond / 1000;
  return BlinkPhase{(retrace / 16) % 2 == 0, (retrace / 8) % 2 == 0};
}

std::int64_t nextBlinkChangeMs(std::int64_t elapsedMs) {
  const std::int64_t retrace = (elapsedMs < 0 ? 0 : elapsedMs) * kRetracesPerSecond / 1000;
  // Multiples of 8 include those of 16, so this finds the next flip of either flag: from retrace
  // 20 it is 24.
  const std::int64_t next = (retrace / 8 + 1) * 8;
  // Rounded up, since a millisecond too early would still fall in the old phase when given to
  // blinkPhaseAt.
  return (next * 1000 + kRetracesPerSecond - 1) / kRetracesPerSecond;
}

// When this is false, render gives the same pixels in every phase. A visible cursor counts even if
// its position is off the page.
bool dependsOnBlink(const console::TextPage& page, const console::CursorState& cursor) {
  if (cursor.visible) return true;
  for (const console::Cell& cell : page.cells) {
    if (cell.attr & 0x80) return true;
  }
  return false;
}

void render(const console::TextPage& page,
            const console::CursorState& cursor,
            int border,
            BlinkPhase blink,
            const Target& target) {
  const std::uint32_t borderPixel = pixelOf(border, target.format);
  const int width = target.width();

  // Each step paints one row of the top band and its mirror in the bottom band; the side borders
  // are left to renderRows.
  for (int y = 0; y < target.borderY; ++y) {
    fill(target.pixels + y * target.pitchPixels, width, borderPixel);
    fill(target.pixels + (target.height() - 1 - y) * target.pitchPixels, width, borderPixel);
  }
  renderRows(page, cursor, border, blink, target, 1, console::kRows);
}

// Rows count from 1 and lastRow is included. Rows outside the page are clipped, an empty range
// draws nothing, and the top and bottom bands are not touched.
void renderRows(const console::TextPage& page,
                const console::CursorState& cursor,
                int border,
                BlinkPhase blink,
                const Target& target,
                int firstRow,
                int lastRow) {
  std::array<std::uint32_t, 16> colours;
  for (int i = 0; i < 16; ++i)
    colours[static_cast<std::size_t>(i)] = pixelOf(i, target.format);
  const std::uint32_t borderPixel = colours[static_cast<std::size_t>(border & 15)];

  // The cursor's position also counts from 1; off the page it is simply not drawn.
  const bool cursorShown = cursor.visible && blink.cursor && cursor.row >= 1 &&
                           cursor.row <= console::kRows && cursor.column >= 1 &&
                           cursor.column <= console::kColumns;
  const int cursorFirstRow = cursor.insert ? kInsertCursorFirstRow : kCursorFirstRow;
  const auto& font = wideFont().rows;
  for (int row = std::max(firstRow, 1) - 1; row < std::min(lastRow, console::kRows); ++row) {
    const console::Cell* cells = &page.cells[static_cast<std::size_t>(row * console::kColumns)];
    for (int y = 0; y < kCellHeight; ++y) {
      // The pitch is in pixels, not bytes, as it is added to a pixel pointer.
      std::uint32_t* line =
          target.pixels + (target.borderY + row * kCellHeight + y) * target.pitchPixels;
      fill(line, target.borderX, borderPixel);
      fill(line + target.borderX + kTextWidth, target.borderX, borderPixel);
      std::uint32_t* out = line + target.borderX;
      for (int column = 0; column < console::kColumns; ++column, out += kCellWidth) {
        const console::Cell cell = cells[column];
        // With blinking on, bit 7 is the blink and the background has only three bits.
        const std::uint32_t fg = colours[cell.attr & 15];
        // Attribute 0x9E gives foreground 14, background 1 and the blink bit set.
        const std::uint32_t bg = colours[(cell.attr >> 4) & 7];
        int bits = font[cell.code][static_cast<std::size_t>(y)];
        // A character in its dark phase shows as plain background. This comes before the cursor
        // test so that the cursor still appears over it, in the cell's foreground colour.
        if ((cell.attr & 0x80) && !blink.characters) bits = 0;
        if (cursorShown && y >= cursorFirstRow && row == cursor.row - 1 &&
            column == cursor.column - 1) {
          bits = kFullRow;
        }
        // The mask starts at bit 8, the leftmost pixel, and moves right with x.
        for (int x = 0; x < kCellWidth; ++x)
          out[x] = (bits & (0x100 >> x)) ? fg : bg;
      }
    }
  }
}

}  // namespace platform::vga
