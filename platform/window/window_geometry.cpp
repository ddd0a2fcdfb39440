// SPDX-License-Identifier: GPL-2.0-or-later
// The window's geometry: the text area's place and the first window size.
#include "platform/window/window_geometry.h"

#include <algorithm>
#include <cmath>

namespace platform::window {

double pixelHeight(bool squarePixels) {
  return squarePixels ? 1.0 : (vga::kTextWidth * 3.0 / 4.0) / vga::kTextHeight;
}

namespace {

// The largest whole scale of the height (and, with square pixels, of the width) whose picture fits,
// or 0; `width` is set to the text area's width at it.
int wholeHeightScale(int outputWidth, int outputHeight, bool squarePixels, int& width) {
  const double tall = pixelHeight(squarePixels);
  auto widthAt = [&](int scale) {
    return static_cast<int>(std::lround(vga::kTextWidth * scale / tall));
  };
  int scale = 0;
  while (kPictureHeight * (scale + 1) <= outputHeight &&
         static_cast<long long>(widthAt(scale + 1)) * kPictureWidth <=
             static_cast<long long>(outputWidth) * vga::kTextWidth) {
    ++scale;
  }
  width = widthAt(scale);
  return scale;
}

}  // namespace

Rect textArea(int outputWidth, int outputHeight, bool squarePixels, bool integerScale) {
  const double tall = pixelHeight(squarePixels);
  if (integerScale) {
    int width = 0;
    if (const int scale = wholeHeightScale(outputWidth, outputHeight, squarePixels, width)) {
      const int height = vga::kTextHeight * scale;
      return Rect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
    }
  }
  const double fit = std::min(outputWidth / static_cast<double>(kPictureWidth),
                              outputHeight / (kPictureHeight * tall));
  const int width = std::max(1, static_cast<int>(std::lround(vga::kTextWidth * fit)));
  const int height = std::max(1, static_cast<int>(std::lround(vga::kTextHeight * tall * fit)));
  return Rect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

Rect initialWindowSize(int usableWidth, int usableHeight, bool squarePixels, bool integerScale) {
  const double tall = pixelHeight(squarePixels);
  const double roomWidth = usableWidth * 0.9;
  const double roomHeight = usableHeight * 0.9;
  if (integerScale) {
    int width = 0;
    if (const int scale = wholeHeightScale(static_cast<int>(roomWidth),
                                           static_cast<int>(roomHeight), squarePixels, width)) {
      // The text area with its margin, rounded up so that the same scale fits the window.
      const int pictureWidth = (width * kPictureWidth + vga::kTextWidth - 1) / vga::kTextWidth;
      return Rect{0, 0, pictureWidth, kPictureHeight * scale};
    }
  }
  const double fit = std::min(roomWidth / kPictureWidth, roomHeight / (kPictureHeight * tall));
  return Rect{0, 0, static_cast<int>(std::lround(kPictureWidth * fit)),
              static_cast<int>(std::lround(kPictureHeight * tall * fit))};
}

}  // namespace platform::window
