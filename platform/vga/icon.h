// SPDX-License-Identifier: GPL-2.0-or-later
// The program's icon: a tree and the skier as the game draws them, in the VGA font and the game's
// colours on a black tile. Plain C++ with nothing to read, so that the icon files of an
// installation and the window's own icon come from the same pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::vga {

inline constexpr int kMaxIconSize = 1024;

// The icon at size x size pixels, row by row from the top, each pixel one word 0xAARRGGBB with
// straight (not premultiplied) alpha: SDL's ARGB8888 as a native-endian word. Outside the rounded
// tile the pixels are fully transparent. `size` must be 1..kMaxIconSize; any other gives an empty
// vector.
std::vector<std::uint32_t> drawIcon(int size);

}  // namespace platform::vga
