// SPDX-License-Identifier: GPL-2.0-or-later
// The sharp scaler: nearest neighbour at whole multiples, even strokes at other sizes, only
// blends of neighbours, a partial frame the same as a whole one, and every frame of scattered
// changes the same as a plain weighted average of the taps gives.
#include "platform/vga/sharp_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using platform::vga::kSharpWeightTotal;
using platform::vga::Region;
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

// What the scaler must give, pixel by pixel and channel by channel: the average of the column
// taps of each source row, rounded to the nearest (halves up), then the average of those down the
// row taps, rounded again.
std::vector<std::uint32_t> plainAverage(const Image& source, int width, int height) {
  const auto columns = sharpTaps(source.width, width);
  const auto rows = sharpTaps(source.height, height);
  auto average = [](const platform::vga::SharpTaps& taps, int i, auto pixel) {
    const auto at = static_cast<std::size_t>(i);
    const int first = taps.first[at];
    const int count = taps.offset[at + 1] - taps.offset[at];
    const std::uint16_t* weights = &taps.weights[static_cast<std::size_t>(taps.offset[at])];
    std::uint32_t sums[4] = {};
    for (int t = 0; t < count; ++t) {
      const std::uint32_t value = pixel(first + t);
      for (int c = 0; c < 4; ++c)
        sums[c] += weights[t] * ((value >> (8 * c)) & 0xFF);
    }
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
      out |= ((sums[c] + kSharpWeightTotal / 2) / kSharpWeightTotal) << (8 * c);
    return out;
  };
  std::vector<std::uint32_t> across(static_cast<std::size_t>(width * source.height));
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < width; ++x) {
      across[static_cast<std::size_t>(y * width + x)] =
          average(columns, x, [&](int sx) { return source.at(sx, y); });
    }
  }
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      out[static_cast<std::size_t>(y * width + x)] = average(
          rows, y, [&](int sy) { return across[static_cast<std::size_t>(sy * width + x)]; });
    }
  }
  return out;
}

// The target pixels that source pixels which differ between `before` and `after` reach: the
// bounding box of those whose taps take in one of them.
Region reachOfChanges(const Image& before, const Image& after, int width, int height) {
  const auto columns = sharpTaps(after.width, width);
  const auto rows = sharpTaps(after.height, height);
  auto covers = [](const platform::vga::SharpTaps& taps, int i, auto changed) {
    const auto at = static_cast<std::size_t>(i);
    for (int tap = taps.first[at], end = tap + taps.offset[at + 1] - taps.offset[at]; tap < end;
         ++tap) {
      if (changed(tap)) return true;
    }
    return false;
  };
  std::vector<char> reached(static_cast<std::size_t>(width * after.height));
  for (int y = 0; y < after.height; ++y) {
    for (int x = 0; x < width; ++x) {
      reached[static_cast<std::size_t>(y * width + x)] =
          covers(columns, x, [&](int sx) { return before.at(sx, y) != after.at(sx, y); });
    }
  }
  int left = width, top = height, right = 0, bottom = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!covers(rows, y,
                  [&](int sy) { return reached[static_cast<std::size_t>(sy * width + x)] != 0; }))
        continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  if (left >= right) return {};
  return {left, top, right - left, bottom - top};
}

// Frames of random changes at many sizes, against the plain average: a few pixels here and
// there in a row, many along it, runs of them, rows made copies of the row above (as a glyph's rows
// often are), pixels set to what they were, whole rows, nothing; ranges of changed rows wider than
// the changes, empty or past the picture's edges; rows apart by more than their width in source and
// target. Every pixel is compared, the region written must be where the changes reach, and no
// pixel outside it may be written.
TEST(SharpScaler, ScatteredChangesGiveThePlainAverage) {
  struct Case {
    int sourceWidth, sourceHeight, width, height, frames;
  };
  const Case cases[] = {
      {72, 40, 133, 100, 40},     // enlarging by fractions
      {72, 40, 144, 80, 30},      // whole multiples
      {72, 40, 216, 40, 30},      // three times across, as tall
      {80, 30, 80, 30, 30},       // the same size
      {80, 30, 57, 21, 30},       // reducing by fractions
      {80, 30, 40, 10, 30},       // reducing by whole divisors
      {90, 48, 97, 31, 30},       // wider and lower
      {45, 50, 30, 130, 30},      // narrower and taller
      {64, 20, 1, 1, 20},         // down to one pixel
      {64, 20, 150, 1, 20},       // one row
      {64, 20, 1, 50, 20},        // one column
      {1, 1, 7, 5, 10},           // from one pixel
      {1, 20, 3, 47, 10},         // from one column
      {50, 1, 123, 2, 10},        // from one row
      {188, 108, 348, 270, 20},   // a quarter of the page's picture to a quarter of the canvas
      {752, 432, 1392, 1080, 2},  // the page's picture to a 1920x1080 screen's canvas
      {752, 432, 896, 691, 2},    // and to the window's size
  };
  std::uint32_t state = 2024;
  auto random = [&](int n) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
  };
  // Few colours, so that neighbours are often equal, as in text; now and then any colour.
  const std::uint32_t palette[] = {0xFF0000AA, 0xFFFFFF55, 0xFF000000, 0xFFAAAAAA, 0x00FFFFFF};
  auto colour = [&]() {
    return random(8) == 0 ? static_cast<std::uint32_t>(random(1 << 16)) << 16 | random(1 << 16)
                          : palette[random(5)];
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.sourceWidth << "x" << c.sourceHeight << " to " << c.width << "x" << c.height);
    const int sourcePitch = c.sourceWidth + random(3);
    const int pitch = c.width + random(3);
    Image source{
        c.sourceWidth, c.sourceHeight,
        std::vector<std::uint32_t>(static_cast<std::size_t>(c.sourceWidth * c.sourceHeight))};
    for (auto& pixel : source.pixels)
      pixel = random(4) == 0 ? colour() : palette[0];
    Image shown = source;  // as the scaler last saw it
    std::vector<std::uint32_t> target(static_cast<std::size_t>(pitch * c.height), 0xDEADBEEF);
    std::vector<std::uint32_t> pitched(static_cast<std::size_t>(sourcePitch * c.sourceHeight));
    SharpScaler scaler(c.sourceWidth, c.sourceHeight, c.width, c.height);
    bool whole = true;
    for (int frame = 0; frame < c.frames; ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame);
      // Changes within the rows [first, end); the range given may be wider.
      const int first = random(c.sourceHeight);
      const int end = std::min(c.sourceHeight, first + 1 + random(1 + c.sourceHeight / 3));
      RowRange given{first - random(3), end + random(3)};
      if (random(10) == 0) given = {first, first};  // nothing told, nothing changed
      if (given.end > given.first) {
        for (int changes = random(12); changes > 0; --changes) {
          const int y = given.first + random(given.end - given.first);
          if (y < 0 || y >= c.sourceHeight) continue;
          std::uint32_t* row = &source.pixels[static_cast<std::size_t>(y * c.sourceWidth)];
          const int kind = random(10);
          if (kind == 0 && y > 0) {
            std::copy(row - c.sourceWidth, row, row);
          } else if (kind == 1) {
            std::fill(row, row + c.sourceWidth, colour());
          } else if (kind == 4) {
            for (int x = random(20); x < c.sourceWidth; x += 1 + random(40))
              row[x] = colour();
          } else {
            const int x = random(c.sourceWidth);
            const int run = std::min(c.sourceWidth - x, 1 + random(kind == 2 ? 30 : 3));
            const std::uint32_t paint = kind == 3 ? row[x] : colour();
            std::fill(row + x, row + x + run, paint);
          }
        }
      }
      if (frame == c.frames / 2 && random(2) == 0) {
        scaler.forget();
        whole = true;
      }
      for (int y = 0; y < c.sourceHeight; ++y) {
        std::copy(source.pixels.begin() + y * c.sourceWidth,
                  source.pixels.begin() + (y + 1) * c.sourceWidth,
                  pitched.begin() + y * sourcePitch);
      }
      const Region expected = whole ? Region{0, 0, c.width, c.height}
                                    : reachOfChanges(shown, source, c.width, c.height);
      // What lies outside the region, the pitch's spare pixels too, is marked: it must stay so.
      auto outside = [&](int x, int y) {
        return x < expected.x || x >= expected.x + expected.width || y < expected.y ||
               y >= expected.y + expected.height || x >= c.width;
      };
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < pitch; ++x) {
          if (outside(x, y)) target[static_cast<std::size_t>(y * pitch + x)] ^= 0x5A5A5A5A;
        }
      }
      const Region written = scaler.scale(pitched.data(), sourcePitch, given, target.data(), pitch);
      ASSERT_EQ(written, expected);
      const std::vector<std::uint32_t> average = plainAverage(source, c.width, c.height);
      int overwritten = 0;
      int wrong = 0;
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < pitch; ++x) {
          std::uint32_t& pixel = target[static_cast<std::size_t>(y * pitch + x)];
          if (outside(x, y)) {
            const bool marked =
                (pixel ^ 0x5A5A5A5A) ==
                (x < c.width ? average[static_cast<std::size_t>(y * c.width + x)] : 0xDEADBEEF);
            overwritten += !marked;
            pixel ^= 0x5A5A5A5A;
          }
          if (x < c.width) wrong += pixel != average[static_cast<std::size_t>(y * c.width + x)];
        }
      }
      ASSERT_EQ(overwritten, 0);
      ASSERT_EQ(wrong, 0);
      shown = source;
      whole = false;
    }
  }
}

}  // namespace
