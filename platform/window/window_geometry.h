// SPDX-License-Identifier: GPL-2.0-or-later
// Where the window's picture goes: the text area with its border margin in an output of any size,
// and the size a new window opens at.
#pragma once

#include "platform/vga/text_renderer.h"

namespace platform::window {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The margin of border colour around the text area at scale 1, in VGA pixels.
inline constexpr int kBorderX = 18;
inline constexpr int kBorderY = 16;
inline constexpr int kPictureWidth = vga::kTextWidth + 2 * kBorderX;
inline constexpr int kPictureHeight = vga::kTextHeight + 2 * kBorderY;

// How tall a VGA pixel is shown: 720x400 filled a 4:3 screen, so 1.35 times its width, or 1 with
// square pixels.
double pixelHeight(bool squarePixels);

// Where the text area goes in an output of the given size in pixels: as large as fits with its
// border margin, centred, keeping the pixel shape. With integerScale, the height a whole multiple
// of 400 (the width then the pixel shape's: a whole multiple too with square pixels), unless not
// even one fits.
Rect textArea(int outputWidth, int outputHeight, bool squarePixels, bool integerScale);

// The size of a new window for a screen whose usable area is the given size: the largest picture
// that fits in nine tenths of it each way, with integerScale the largest at a whole multiple.
Rect initialWindowSize(int usableWidth, int usableHeight, bool squarePixels, bool integerScale);

}  // namespace platform::window
