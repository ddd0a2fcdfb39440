// SPDX-License-Identifier: GPL-2.0-or-later
// PNG files of the pictures the build generates (icons, screenshots) and of the window's Print
// Screen, through libpng at its best
// compression.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::vga {

// The PNG file of a width x height image given row by row from the top, one 0xAARRGGBB word a
// pixel (straight alpha): 8 bits a channel, RGB when every pixel is opaque, else RGBA. Throws
// std::invalid_argument unless width and height are positive and pixels holds exactly width *
// height words, and std::runtime_error when libpng fails.
std::string encodePng(int width, int height, const std::vector<std::uint32_t>& pixels);

}  // namespace platform::vga
