// SPDX-License-Identifier: GPL-2.0-or-later
// The note line in the window's border.
#include "platform/window/note_band.h"

#include <algorithm>
#include <cmath>

#include "platform/shared/cp437.h"
#include "platform/shared/utf8.h"
#include "platform/vga/font_8x16.h"
#include "platform/vga/sharp_scaler.h"
#include "platform/vga/text_renderer.h"

namespace platform::window {
namespace {

// Code page 437 codes of the text; what it has no glyph for shows as '?'.
std::vector<std::uint8_t> codesOf(std::string_view text) {
  std::vector<std::uint8_t> codes;
  while (!text.empty()) {
    const Utf8Step step = decodeUtf8(text);
    // A zero-length step would leave the text as it is and loop forever, so it ends the text here.
    if (step.length == 0) break;
    // Control characters and steps that give no code point add no cell, not even a '?', yet their
    // bytes are still passed over below.
    if (step.codePoint && *step.codePoint >= 0x20) {
      codes.push_back(unicodeToCp437(*step.codePoint).value_or('?'));
    }
    text.remove_prefix(step.length);
  }
  return codes;
}

bool isLight(std::uint32_t rgb) {
  // The weights add up to 1000, so the sum runs from 0 to 255000 in whole numbers: a grey of
  // 0xAAAAAA gives 170000, above the 128000 limit, and counts as light.
  const int luma = 299 * static_cast<int>((rgb >> 16) & 0xFF) +
                   587 * static_cast<int>((rgb >> 8) & 0xFF) + 114 * static_cast<int>(rgb & 0xFF);
  return luma > 128 * 1000;
}

}  // namespace

std::vector<std::uint32_t> drawNoteBand(std::string_view text, int border) {
  // The mask keeps the index within 16 colours: a border of 17 picks entry 1.
  const std::uint32_t background = vga::kPalette[static_cast<std::size_t>(border & 15)];
  const std::uint32_t ink = isLight(background) ? vga::kPalette[0] : vga::kPalette[15];
  std::vector<std::uint32_t> band(static_cast<std::size_t>(kNoteBandWidth * kNoteBandHeight),
                                  0xFF000000u | background);
  const std::vector<std::uint8_t> codes = codesOf(text);
  const int width = static_cast<int>(codes.size()) * vga::kGlyphWidth;
  // Negative when the text is wider than the band, which then loses about as much at either end.
  const int left = (kNoteBandWidth - width) / 2;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const vga::Glyph& glyph = vga::kFont8x16[codes[i]];
    const int x0 = left + static_cast<int>(i) * vga::kGlyphWidth;
    for (int y = 0; y < vga::kGlyphHeight && y < kNoteBandHeight; ++y) {
      for (int dx = 0; dx < vga::kGlyphWidth; ++dx) {
        const int x = x0 + dx;
        // Without this check a pixel left or right of the band would land in a neighbouring row or
        // outside the buffer.
        if (x < 0 || x >= kNoteBandWidth) continue;
        // The highest bit is the leftmost pixel: dx 0 tests 0x80, dx 7 tests 0x01.
        if (glyph[static_cast<std::size_t>(y)] & (0x80 >> dx))
          band[static_cast<std::size_t>(y * kNoteBandWidth + x)] = 0xFF000000u | ink;
      }
    }
  }
  return band;
}

// Scales the band by the same factors as the text area, so a text 1440 wide doubles its width, and
// centres it in the space below the text; an empty Rect means there is no room.
Rect noteBandArea(int outputWidth, int outputHeight, const Rect& text) {
  const double scaleX = static_cast<double>(text.width) / vga::kTextWidth;
  const double scaleY = static_cast<double>(text.height) / vga::kTextHeight;
  const int top = text.y + text.height;
  const int margin = outputHeight - top;
  Rect area;
  // Capping the width at the output's also keeps the upper bound of the clamp below from going
  // negative.
  area.width = std::min(outputWidth, static_cast<int>(std::lround(kNoteBandWidth * scaleX)));
  area.height = std::min(margin, static_cast<int>(std::lround(kNoteBandHeight * scaleY)));
  if (area.width <= 0 || area.height <= 0) return {};
  area.x = std::clamp(text.x + (text.width - area.width) / 2, 0, outputWidth - area.width);
  area.y = top + (margin - area.height) / 2;
  return area;
}

// Draws at the band's own size first, then scales into rows exactly area.width pixels apart; an
// empty area gives an empty vector.
std::vector<std::uint32_t> scaledNoteBand(std::string_view text, int border, const Rect& area) {
  if (area.width <= 0 || area.height <= 0) return {};
  const std::vector<std::uint32_t> band = drawNoteBand(text, border);
  std::vector<std::uint32_t> scaled(static_cast<std::size_t>(area.width) *
                                    static_cast<std::size_t>(area.height));
  vga::SharpScaler scaler(kNoteBandWidth, kNoteBandHeight, area.width, area.height);
  scaler.scale(band.data(), kNoteBandWidth, {0, kNoteBandHeight}, scaled.data(), area.width);
  return scaled;
}

}  // namespace platform::window
