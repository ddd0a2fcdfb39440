// The window's geometry: the text area's place and the first window size.
#include "platform/window/window_geometry.h"

#include <algorithm>
#include <cmath>

namespace platform::window {

double pixelHeight(bool squarePixels) {
  return squarePixels ? 1.0 : (vga::kTextWidth * 3.0 / 4.0) / vga::kTextHeight;
}

Rect textArea(int outputWidth, int outputHeight, bool squarePixels, bool integerScale) {
  const double tall = pixelHeight(squarePixels);
  if (integerScale) {
    auto heightScale = [&](int widthScale) {
      return std::max(1, static_cast<int>(std::lround(widthScale * tall)));
    };
    int scale = 0;
    while (kPictureWidth * (scale + 1) <= outputWidth &&
           kPictureHeight * heightScale(scale + 1) <= outputHeight) {
      ++scale;
    }
    if (scale > 0) {
      const int width = vga::kTextWidth * scale;
      const int height = vga::kTextHeight * heightScale(scale);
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
    const Rect text =
        textArea(static_cast<int>(roomWidth), static_cast<int>(roomHeight), squarePixels, true);
    const int scaleX = text.width / vga::kTextWidth;
    const int scaleY = text.height / vga::kTextHeight;
    if (scaleX * vga::kTextWidth == text.width && scaleY * vga::kTextHeight == text.height) {
      return Rect{0, 0, kPictureWidth * scaleX, kPictureHeight * scaleY};
    }
  }
  double fit = std::min(roomWidth / kPictureWidth, roomHeight / (kPictureHeight * tall));
  if (fit >= 1) fit = std::floor(fit);
  return Rect{0, 0, static_cast<int>(std::lround(kPictureWidth * fit)),
              static_cast<int>(std::lround(kPictureHeight * tall * fit))};
}

}  // namespace platform::window
