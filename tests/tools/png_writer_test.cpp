// SPDX-License-Identifier: GPL-2.0-or-later
// The libpng writer, read back by libpng, and the committed screenshots against what the
// screenshot tool makes of their recordings now.
#include "platform/vga/png_writer.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB
  bool hasAlpha = false;
};

// Any PNG, as 8-bit ARGB words; nothing when libpng refuses it.
bool decode(const std::string& png, Image& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
  out.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;  // in memory B, G, R, A: the bytes of 0xAARRGGBB, little-endian
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return false;
  out.pixels.clear();
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
    out.pixels.push_back(static_cast<std::uint32_t>(bytes[i + 3]) << 24 |
                         static_cast<std::uint32_t>(bytes[i + 2]) << 16 |
                         static_cast<std::uint32_t>(bytes[i + 1]) << 8 | bytes[i]);
  }
  return true;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EncodePng, ReadsBackAsTheSameImage) {
  struct Case {
    int width, height;
    bool opaque;
  };
  // One pixel; a row and a column; a larger image; with alpha and without (written as RGB).
  for (const Case c : {Case{1, 1, false}, Case{7, 1, true}, Case{1, 5, false}, Case{181, 97, false},
                       Case{181, 97, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                 (c.opaque ? " opaque" : " with alpha"));
    std::vector<std::uint32_t> pixels;
    for (int i = 0; i < c.width * c.height; ++i) {
      const auto k = static_cast<std::uint32_t>(i);
      const std::uint32_t alpha = c.opaque ? 255u : (k * 7u + 1u) % 256u;
      pixels.push_back(alpha << 24 | (k % 256u) << 16 | (k * 3u % 256u) << 8 | (255u - k % 256u));
    }
    Image image;
    ASSERT_TRUE(decode(platform::vga::encodePng(c.width, c.height, pixels), image));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.hasAlpha, !c.opaque);
    EXPECT_EQ(image.pixels, pixels);
  }
}

TEST(EncodePng, Compresses) {
  // A plain 256x256 picture is 262,144 bytes of RGBA; deflated, a few hundred.
  const std::string png =
      platform::vga::encodePng(256, 256, std::vector<std::uint32_t>(256 * 256, 0x80123456u));
  EXPECT_LT(png.size(), 2000u);
}

TEST(EncodePng, RefusesPixelsThatAreNotTheImage) {
  EXPECT_THROW(platform::vga::encodePng(2, 2, std::vector<std::uint32_t>(3)),
               std::invalid_argument);
  EXPECT_THROW(platform::vga::encodePng(0, 0, {}), std::invalid_argument);
  EXPECT_THROW(platform::vga::encodePng(-1, -1, std::vector<std::uint32_t>(1)),
               std::invalid_argument);
}

// The committed screenshots are what the tool makes of their recordings with today's program, pixel
// for pixel (the bytes may differ with another zlib).
TEST(Screenshots, AreUpToDate) {
  struct Case {
    const char* recording;
    const char* screenshot;
  };
  const std::filesystem::path repo = SLIVO_SOURCE_DIR;
  const std::filesystem::path work = std::filesystem::path(SLIVO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(work);
  for (const Case c : {Case{"steering.rec", "playing.png"}, Case{"quit.rec", "game-over.png"}}) {
    SCOPED_TRACE(c.screenshot);
    const std::filesystem::path made = work / c.screenshot;
    const std::filesystem::path committed = repo / "data" / "screenshots" / c.screenshot;
    const std::string command = std::string("'") + SLIVO_MAKE_SCREENSHOT + "' '" +
                                (repo / "tests" / "golden" / c.recording).string() + "' '" +
                                made.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Image now, then;
    ASSERT_TRUE(decode(readFile(made), now));
    ASSERT_TRUE(decode(readFile(committed), then)) << committed << " is not a PNG file";
    EXPECT_EQ(now.width, 960);
    EXPECT_EQ(now.height, 720);
    EXPECT_TRUE(now.width == then.width && now.height == then.height && now.pixels == then.pixels)
        << "data/screenshots/" << c.screenshot << " is out of date: copy " << made << " there";
  }
}

// The README's picture of a replay is what the program's own export makes of it now
// (scripts/make-watching-screenshot), pixel for pixel.
TEST(Screenshots, WatchingIsUpToDate) {
  const std::filesystem::path repo = SLIVO_SOURCE_DIR;
  const std::filesystem::path work = std::filesystem::path(SLIVO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(work);
  const std::filesystem::path made = work / "watching.png";
  const std::string command = "'" + (repo / "scripts" / "make-watching-screenshot").string() +
                              "' '" + SLIVO_PROGRAM + "' '" + made.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  Image now, then;
  ASSERT_TRUE(decode(readFile(made), now));
  ASSERT_TRUE(decode(readFile(repo / "data" / "screenshots" / "watching.png"), then));
  EXPECT_EQ(now.width, 960);
  EXPECT_EQ(now.height, 720);
  EXPECT_TRUE(now.width == then.width && now.height == then.height && now.pixels == then.pixels)
      << "data/screenshots/watching.png is out of date: scripts/make-watching-screenshot";
}

}  // namespace
