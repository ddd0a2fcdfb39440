// SPDX-License-Identifier: GPL-2.0-or-later
// The compiled-in 8x16 font of the VGA text mode, indexed by code page 437 code.
#pragma once

#include <array>
#include <cstdint>

namespace platform::vga {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// One byte a pixel row, top row first; bit 7 is the leftmost pixel.
using Glyph = std::array<std::uint8_t, kGlyphHeight>;

extern const std::array<Glyph, 256> kFont8x16;

}  // namespace platform::vga
