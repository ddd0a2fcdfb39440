// SPDX-License-Identifier: GPL-2.0-or-later
// A minimal PNG encoder for the build's generated images: 8-bit RGBA, no filtering, the image data
// in stored (uncompressed) deflate blocks. Files come out larger than a real compressor's, and no
// library is needed to make them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The PNG file of a width x height image given row by row from the top, one 0xAARRGGBB word a
// pixel (straight alpha). Throws std::invalid_argument unless width and height are positive and
// pixels holds exactly width * height words.
std::string encodePng(int width, int height, const std::vector<std::uint32_t>& pixels);

// The checksums PNG uses, exposed for tests: CRC-32 (ISO 3309, as in zlib) and Adler-32.
std::uint32_t crc32(std::string_view bytes);
std::uint32_t adler32(std::string_view bytes);

}  // namespace tools
