// SPDX-License-Identifier: GPL-2.0-or-later
// PNG chunks, the zlib stream of stored blocks, and the two checksums.
#include "tools/stored_png.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tools {
namespace {

constexpr std::size_t kMaxStoredBlock = 65535;

void appendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>(value >> shift));
}

// Length, type, data, and the CRC of type and data.
void appendChunk(std::string& out, std::string_view type, std::string_view data) {
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string typed(type);
  typed += data;
  out += typed;
  appendBigEndian(out, crc32(typed));
}

// A zlib stream (RFC 1950) whose deflate data (RFC 1951) is stored blocks only.
std::string storedZlib(std::string_view raw) {
  std::string out;
  out.push_back(0x78);  // deflate, 32 KiB window
  out.push_back(0x01);  // no dictionary, fastest; 0x7801 is a multiple of 31 as required
  std::size_t offset = 0;
  do {
    const std::size_t length = std::min(kMaxStoredBlock, raw.size() - offset);
    const bool last = offset + length == raw.size();
    out.push_back(last ? 0x01 : 0x00);  // BFINAL, BTYPE 00
    // LEN and its ones' complement NLEN, each little-endian.
    const auto n = static_cast<std::uint16_t>(length);
    const auto inverted = static_cast<std::uint16_t>(~n);
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(inverted & 0xFF));
    out.push_back(static_cast<char>(inverted >> 8));
    out.append(raw.substr(offset, length));
    offset += length;
  } while (offset < raw.size());
  appendBigEndian(out, adler32(raw));
  return out;
}

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes)
    crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(std::string_view bytes) {
  constexpr std::uint32_t kModulus = 65521;
  std::uint32_t a = 1, b = 0;
  for (const char byte : bytes) {
    a = (a + static_cast<unsigned char>(byte)) % kModulus;
    b = (b + a) % kModulus;
  }
  return b << 16 | a;
}

std::string encodeStoredPng(int width, int height, const std::vector<std::uint32_t>& pixels) {
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw std::invalid_argument("encodeStoredPng: the pixels do not make a width x height image");
  }
  std::string ihdr;
  appendBigEndian(ihdr, static_cast<std::uint32_t>(width));
  appendBigEndian(ihdr, static_cast<std::uint32_t>(height));
  ihdr +=
      std::string_view("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, filter 0, no interlace

  // Each row: filter type 0 (none), then R, G, B, A a pixel.
  std::string raw;
  raw.reserve(static_cast<std::size_t>(height) * (1 + 4 * static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t argb =
          pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)];
      raw.push_back(static_cast<char>(argb >> 16));
      raw.push_back(static_cast<char>(argb >> 8));
      raw.push_back(static_cast<char>(argb));
      raw.push_back(static_cast<char>(argb >> 24));
    }
  }

  std::string png("\x89PNG\r\n\x1A\n", 8);
  appendChunk(png, "IHDR", ihdr);
  appendChunk(png, "IDAT", storedZlib(raw));
  appendChunk(png, "IEND", {});
  return png;
}

}  // namespace tools
