// SPDX-License-Identifier: GPL-2.0-or-later
// The VGA's 80x25 colour text mode drawn into pixels: 9x16 cells, the sixteen colours, blinking
// characters and the underline cursor. Plain C++, so that every frontend that draws pixels shares
// it.
#pragma once

#include <array>
#include <cstdint>

#include "console/text_page.h"

namespace platform::vga {

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;
inline constexpr int kTextWidth = console::kColumns * kCellWidth;  // 720
inline constexpr int kTextHeight = console::kRows * kCellHeight;   // 400

// The sixteen text colours as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

enum class PixelFormat {
  kXrgb8888,  // one 32-bit word 0xFFRRGGBB a pixel (SDL's ARGB8888 and XRGB8888)
  kRgba8888,  // the bytes R, G, B, A in memory order (a canvas's ImageData)
};

// The word a colour 0..15 is written as.
std::uint32_t pixelOf(int colour, PixelFormat format);

// Where a frame goes: (kTextWidth + 2 * borderX) x (kTextHeight + 2 * borderY) pixels, the text
// area in the middle, the border colour around it; rows start pitchPixels words apart.
struct Target {
  std::uint32_t* pixels = nullptr;
  int pitchPixels = kTextWidth;
  int borderX = 0;
  int borderY = 0;
  PixelFormat format = PixelFormat::kXrgb8888;

  int width() const { return kTextWidth + 2 * borderX; }
  int height() const { return kTextHeight + 2 * borderY; }
};

// What blinks is shown or hidden by the VGA's count of vertical retraces at 70 Hz: characters with
// attribute bit 7 show their foreground for 16 retraces and only their background for the next 16
// (1.875 Hz); the cursor shows for 8 and hides for 8.
struct BlinkPhase {
  bool characters = true;
  bool cursor = true;
  friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};
inline constexpr int kRetracesPerSecond = 70;

BlinkPhase blinkPhaseAt(std::int64_t elapsedMs);

// The first whole millisecond after elapsedMs at which the phase may differ from that at elapsedMs.
std::int64_t nextBlinkChangeMs(std::int64_t elapsedMs);

// Whether the picture changes with the blink phase: a visible cursor or a cell with bit 7.
bool dependsOnBlink(const console::TextPage& page, const console::CursorState& cursor);

// Draws the whole frame. `border` is a colour 0..15 (higher bits are ignored). Cells take the code
// page 437 glyph of their code; the ninth pixel column is background, except that the line-drawing
// codes 0xC0..0xDF repeat the eighth so that their lines join. The cursor, while visible, is pixel
// rows 14 and 15 of its cell in that cell's foreground colour; in insert mode rows 8 to 15, the
// lower half.
void render(const console::TextPage& page,
            const console::CursorState& cursor,
            int border,
            BlinkPhase blink,
            const Target& target);

// Draws text rows firstRow..lastRow (1-based) only, with the border beside them, and leaves the
// rest of the target as it was.
void renderRows(const console::TextPage& page,
                const console::CursorState& cursor,
                int border,
                BlinkPhase blink,
                const Target& target,
                int firstRow,
                int lastRow);

}  // namespace platform::vga
