// SPDX-License-Identifier: GPL-2.0-or-later
// The sharp scaler: nearest neighbour at whole multiples, even strokes at other sizes, only
// blends of neighbours, and a partial frame the same as a whole one.
#include "platform/vga/sharp_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using platform::vga::kSharpWeightTotal;
using platform::vga::RowRange;
using platform::vga::SharpScaler;
using platform::vga::sharpTaps;

struct Image {
  int width;
  int height;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Image scaled(const Image& source, int width, int height) {
  Image out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height))};
  SharpScaler scaler(source.width, source.height, width, height);
  scaler.scale(source.pixels.data(), source.width, {0, source.height}, out.pixels.data(), width);
  return out;
}

Image noise(int width, int height) {
  Image image{width, height, {}};
  std::uint32_t state = 12345;
  for (int i = 0; i < width * height; ++i) {
    state = state * 1103515245u + 12345u;
    image.pixels.push_back(0xFF000000u | (state >> 8));
  }
  return image;
}

int channel(std::uint32_t pixel, int shift) {
  return static_cast<int>((pixel >> shift) & 0xFF);
}

TEST(SharpScaler, WholeMultiplesAreNearestNeighbourExactly) {
  const Image source = noise(72, 40);
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{72, 40}, Case{144, 80}, Case{216, 160}, Case{72, 120}, Case{360, 40}}) {
    const Image out = scaled(source, c.width, c.height);
    const int kx = c.width / source.width;
    const int ky = c.height / source.height;
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x)
        wrong += out.at(x, y) != source.at(x / kx, y / ky);
    }
    EXPECT_EQ(wrong, 0) << c.width << "x" << c.height;
  }
}

TEST(SharpScaler, TapsCoverEachOutputPixelWithNeighboursOnly) {
  struct Case {
    int source, target;
  };
  // Enlarging (the window and fullscreen sizes of 720 and 400) and reducing (a small window).
  for (const Case c : {Case{720, 1333}, Case{720, 1067}, Case{400, 1000}, Case{400, 540},
                       Case{720, 1}, Case{720, 533}, Case{400, 299}, Case{9, 10}}) {
    const auto taps = sharpTaps(c.source, c.target);
    ASSERT_EQ(taps.first.size(), static_cast<std::size_t>(c.target));
    int previous = 0;
    for (int i = 0; i < c.target; ++i) {
      int total = 0;
      for (int t = taps.offset[static_cast<std::size_t>(i)]; t < taps.offset[i + 1u]; ++t)
        total += taps.weights[static_cast<std::size_t>(t)];
      EXPECT_EQ(total, kSharpWeightTotal) << c.source << "->" << c.target << " at " << i;
      const int first = taps.first[static_cast<std::size_t>(i)];
      EXPECT_GE(first, previous);
      EXPECT_LE(first + taps.count(i), c.source);
      if (c.target >= c.source) {
        EXPECT_LE(taps.count(i), 2);
      }
      previous = first;
    }
  }
}

// A row of 2-pixel stems, one in every other 9-pixel cell at each phase of the cell, as the
// font's strokes are: scaled by a fraction, each comes out as wide as the factor makes it, to
// within one blended pixel at each edge, in colours between the stem's and the background's only.
TEST(SharpScaler, StemsKeepOneWidthAtFractionalSizes) {
  constexpr std::uint32_t kBackground = 0xFF0000AA;
  constexpr std::uint32_t kStem = 0xFFFFFF55;
  Image source{720, 1, std::vector<std::uint32_t>(720, kBackground)};
  auto stemAt = [](int stem) { return 9 + stem * 18 + stem % 9; };
  for (int stem = 0; stem < 39; ++stem) {
    const int x = stemAt(stem);
    source.pixels[static_cast<std::size_t>(x)] = kStem;
    source.pixels[static_cast<std::size_t>(x + 1)] = kStem;
  }
  // 1080p fullscreen across (1.85), a 1280-wide screen, a 1.25 window, and below 720.
  for (const int width : {1333, 1067, 900, 600, 533}) {
    const Image out = scaled(source, width, 1);
    const double factor = width / 720.0;
    for (int stem = 0; stem < 39; ++stem) {
      const double left = stemAt(stem) * factor;
      const double right = left + 2 * factor;
      double coverage = 0;
      int full = 0;
      int touched = 0;
      for (int x = static_cast<int>(left) - 1; x <= static_cast<int>(right) + 1; ++x) {
        const std::uint32_t pixel = out.at(x, 0);
        // Blue from 0xAA to 0x55 as red and green go from 0 to 0xFF: one mix for all three.
        const double t = channel(pixel, 16) / 255.0;
        EXPECT_NEAR(channel(pixel, 8) / 255.0, t, 1.0 / 255) << width << " " << x;
        EXPECT_NEAR(channel(pixel, 0), 0xAA + t * (0x55 - 0xAA), 1.0) << width << " " << x;
        EXPECT_EQ(pixel >> 24, 0xFFu);
        coverage += t;
        full += pixel == kStem;
        touched += pixel != kBackground;
      }
      EXPECT_NEAR(coverage, 2 * factor, 0.02) << width << " stem " << stem;
      if (factor >= 1) {
        // Whole stem pixels, and at most one blended one on either side.
        EXPECT_GE(full, static_cast<int>(2 * factor) - 1) << width << " stem " << stem;
        EXPECT_LE(touched, full + 2) << width << " stem " << stem;
      } else {
        EXPECT_LE(touched, 3) << width << " stem " << stem;
        EXPECT_GE(touched, 1) << width << " stem " << stem;
      }
    }
  }
}

// Frames after the first: whole rows changed, part of a row, a row changed back to what it was
// scaled from, nothing; each time the target is what scaling the whole picture gives, and only
// the part reported was written.
TEST(SharpScaler, ChangedPixelsGiveWhatAWholeFrameGives) {
  const Image first = noise(72, 40);
  std::vector<Image> frames{first, first, first, first};
  for (int y = 13; y < 17; ++y) {
    for (int x = 0; x < 72; ++x)
      frames[0].pixels[static_cast<std::size_t>(y * 72 + x)] ^= 0x00FFFFFF;
  }
  frames[1] = frames[0];
  for (int x = 30; x < 36; ++x)
    frames[1].pixels[static_cast<std::size_t>(20 * 72 + x)] = 0xFF123456;
  frames[2] = frames[1];
  for (int y = 13; y < 17; ++y)  // back as in the first frame
    std::copy(first.pixels.begin() + y * 72, first.pixels.begin() + (y + 1) * 72,
              frames[2].pixels.begin() + y * 72);
  frames[3] = frames[2];
  const RowRange changes[] = {{13, 17}, {20, 21}, {10, 21}, {0, 40}};
  for (const int height : {40, 100, 57, 30}) {
    const int width = 133;
    SharpScaler scaler(72, 40, width, height);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height));
    // The first call draws everything whatever it is told.
    EXPECT_EQ(scaler.scale(first.pixels.data(), 72, {0, 0}, out.data(), width),
              (platform::vga::Region{0, 0, width, height}));
    for (std::size_t frame = 0; frame < frames.size(); ++frame) {
      const std::vector<std::uint32_t> before = out;
      const auto written =
          scaler.scale(frames[frame].pixels.data(), 72, changes[frame], out.data(), width);
      const RowRange reach = scaler.targetRowsOf(changes[frame]);
      EXPECT_TRUE(written.empty() ||
                  (written.y >= reach.first && written.y + written.height <= reach.end))
          << height << " frame " << frame;
      const Image whole = scaled(frames[frame], width, height);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const std::size_t at = static_cast<std::size_t>(y * width + x);
          ASSERT_EQ(out[at], whole.pixels[at])
              << height << " frame " << frame << ": " << x << "," << y;
          const bool inside = x >= written.x && x < written.x + written.width && y >= written.y &&
                              y < written.y + written.height;
          if (!inside) {
            ASSERT_EQ(out[at], before[at]) << height << " frame " << frame;
          }
        }
      }
    }
    // Changed rows reach no more than the rows they cover and any they share a pixel with; a
    // few changed pixels no more than their columns.
    SharpScaler again(72, 40, width, height);
    again.scale(frames[0].pixels.data(), 72, {0, 40}, out.data(), width);
    const auto part = again.scale(frames[1].pixels.data(), 72, {0, 40}, out.data(), width);
    EXPECT_LE(part.width, 6 * width / 72 + 2) << height;
    const auto rows = again.scale(frames[2].pixels.data(), 72, {0, 40}, out.data(), width);
    EXPECT_LE(rows.height, 4 * height / 40 + 2) << height;
    EXPECT_EQ(again.scale(frames[2].pixels.data(), 72, {0, 40}, out.data(), width),
              platform::vga::Region{});
  }
}

}  // namespace
