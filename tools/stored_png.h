// SPDX-License-Identifier: GPL-2.0-or-later
// A minimal PNG encoder: 8-bit RGBA, no filtering, the image data in stored (uncompressed) deflate
// blocks. It needs no library, so the browser build's icon writer (compiled for node, where there
// is no libpng) uses it and has node's zlib squeeze the result; native builds use
// platform/vga/png_writer.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The PNG file of a width x height image given row by row from the top, one 0xAARRGGBB word a
// pixel (straight alpha). Throws std::invalid_argument unless width and height are positive and
// pixels holds exactly width * height words.
std::string encodeStoredPng(int width, int height, const std::vector<std::uint32_t>& pixels);

// The checksums PNG uses, exposed for tests: CRC-32 (ISO 3309, as in zlib) and Adler-32.
std::uint32_t crc32(std::string_view bytes);
std::uint32_t adler32(std::string_view bytes);

}  // namespace tools
