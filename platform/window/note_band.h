// SPDX-License-Identifier: GPL-2.0-or-later
// The window's note line: drawn in the VGA font into the border below the picture, never over the
// text area.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/window/window_geometry.h"

namespace platform::window {

// At scale 1 the band is the bottom margin: the picture's width, kBorderY high.
inline constexpr int kNoteBandWidth = kPictureWidth;
inline constexpr int kNoteBandHeight = kBorderY;

// The band at scale 1 (kNoteBandWidth x kNoteBandHeight, 0xFFRRGGBB): `text` (UTF-8) centred in
// 8-pixel glyphs of code page 437, cut at the band's edges, in black or white, whichever stands out
// from `border`, on the border colour.
std::vector<std::uint32_t> drawNoteBand(std::string_view text, int border);

// Where the band goes in an output of outputWidth x outputHeight whose text area is `text`: at the
// text's scale, centred below it within the bottom margin, cut to the margin (empty when there is
// none); squeezed into a margin too low for it.
Rect noteBandArea(int outputWidth, int outputHeight, const Rect& text);

// The band drawn and scaled to `area`'s size, as the text is.
std::vector<std::uint32_t> scaledNoteBand(std::string_view text, int border, const Rect& area);

}  // namespace platform::window
