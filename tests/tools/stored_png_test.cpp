// SPDX-License-Identifier: GPL-2.0-or-later
// The stored PNG encoder: files read back by a small decoder that checks every field and checksum
// on the way, and the checksums against their published check values.
#include "tools/stored_png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at))) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at + 1))) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at + 2))) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at + 3)));
}

struct Chunk {
  std::string type;
  std::string data;
};

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB
  std::vector<std::string> chunkTypes;
};

// Inflates a zlib stream made of stored blocks only, checking its header, the blocks' lengths and
// the Adler-32 trailer.
std::string inflateStored(const std::string& z) {
  EXPECT_GE(z.size(), 6u);
  EXPECT_EQ(static_cast<unsigned char>(z[0]) & 0x0F, 8) << "compression method deflate";
  EXPECT_EQ((static_cast<unsigned char>(z[0]) << 8 | static_cast<unsigned char>(z[1])) % 31, 0);
  std::string raw;
  std::size_t at = 2;
  for (bool last = false; !last;) {
    const auto header = static_cast<unsigned char>(z.at(at));
    last = (header & 1) != 0;
    EXPECT_EQ(header >> 1, 0) << "a stored block";
    const unsigned length =
        static_cast<unsigned char>(z.at(at + 1)) | static_cast<unsigned char>(z.at(at + 2)) << 8;
    const unsigned inverted =
        static_cast<unsigned char>(z.at(at + 3)) | static_cast<unsigned char>(z.at(at + 4)) << 8;
    EXPECT_EQ(length ^ inverted, 0xFFFFu) << "NLEN is LEN's complement";
    raw += z.substr(at + 5, length);
    at += 5 + length;
  }
  EXPECT_EQ(at + 4, z.size()) << "the Adler-32 ends the stream";
  EXPECT_EQ(bigEndian(z, at), tools::adler32(raw));
  return raw;
}

Decoded decode(const std::string& png) {
  Decoded out;
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
  std::vector<Chunk> chunks;
  for (std::size_t at = 8; at < png.size();) {
    const std::uint32_t length = bigEndian(png, at);
    Chunk chunk{png.substr(at + 4, 4), png.substr(at + 8, length)};
    EXPECT_EQ(bigEndian(png, at + 8 + length), tools::crc32(png.substr(at + 4, 4 + length)))
        << "CRC of " << chunk.type;
    out.chunkTypes.push_back(chunk.type);
    chunks.push_back(chunk);
    at += 12 + length;
  }
  std::string zlib;
  for (const Chunk& c : chunks) {
    if (c.type == "IHDR") {
      EXPECT_EQ(c.data.size(), 13u);
      out.width = static_cast<int>(bigEndian(c.data, 0));
      out.height = static_cast<int>(bigEndian(c.data, 4));
      EXPECT_EQ(c.data.substr(8), std::string("\x08\x06\x00\x00\x00", 5))
          << "8-bit RGBA, deflate, filter method 0, not interlaced";
    }
    if (c.type == "IDAT") zlib += c.data;
  }
  const std::string raw = inflateStored(zlib);
  const std::size_t stride = 1 + 4 * static_cast<std::size_t>(out.width);
  EXPECT_EQ(raw.size(), stride * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * stride;
    EXPECT_EQ(raw.at(row), 0) << "filter type none, row " << y;
    for (int x = 0; x < out.width; ++x) {
      const std::size_t p = row + 1 + 4 * static_cast<std::size_t>(x);
      const auto byte = [&](std::size_t k) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(raw.at(p + k)));
      };
      out.pixels.push_back(byte(3) << 24 | byte(0) << 16 | byte(1) << 8 | byte(2));
    }
  }
  return out;
}

TEST(Checksums, GiveTheirCheckValues) {
  // The check value of each algorithm is its checksum of the nine bytes "123456789".
  EXPECT_EQ(tools::crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(tools::adler32("123456789"), 0x091E01DEu);
  EXPECT_EQ(tools::crc32(""), 0u);
  EXPECT_EQ(tools::adler32(""), 1u);
  // Adler-32's sums wrap at 65521: a long run of 0xFF bytes takes both past it many times.
  EXPECT_EQ(tools::adler32(std::string(100000, '\xFF')), 0x149A302Cu);
}

TEST(EncodeStoredPng, ReadsBackAsTheSameImage) {
  struct Case {
    int width, height;
  };
  // One pixel; a row and a column; and one large enough for the data to span several stored
  // blocks (a block holds 65535 bytes at most), with a block boundary inside a row.
  for (const Case c : {Case{1, 1}, Case{7, 1}, Case{1, 5}, Case{181, 97}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::vector<std::uint32_t> pixels;
    for (int i = 0; i < c.width * c.height; ++i) {
      // Every channel different and every byte value met, alpha included.
      const auto k = static_cast<std::uint32_t>(i);
      pixels.push_back((k * 7u + 1u) % 256u << 24 | (k % 256u) << 16 | (k * 3u % 256u) << 8 |
                       (255u - k % 256u));
    }
    const Decoded d = decode(tools::encodeStoredPng(c.width, c.height, pixels));
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.chunkTypes, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(d.pixels, pixels);
  }
}

TEST(EncodeStoredPng, RefusesPixelsThatAreNotTheImage) {
  EXPECT_THROW(tools::encodeStoredPng(2, 2, std::vector<std::uint32_t>(3)), std::invalid_argument);
  EXPECT_THROW(tools::encodeStoredPng(0, 0, {}), std::invalid_argument);
  EXPECT_THROW(tools::encodeStoredPng(-1, -1, std::vector<std::uint32_t>(1)),
               std::invalid_argument);
}

}  // namespace
