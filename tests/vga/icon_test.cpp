// SPDX-License-Identifier: GPL-2.0-or-later
// The program's icon: every size the build installs comes out whole, transparent outside its
// tile, and shows the tree and the skier in the game's colours.
#include "platform/vga/icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using platform::vga::drawIcon;

int channel(std::uint32_t argb, int shift) {
  return static_cast<int>((argb >> shift) & 0xFF);
}

struct Census {
  int transparent = 0;
  int tile = 0;
  int tree = 0, skier = 0;
  double treeX = 0, skierX = 0;  // mean columns
};

// Where strokes are thinner than a pixel they blend with the black tile: a pixel counts as the
// tree's when green stands out, as the skier's when green and blue do together.
Census count(const std::vector<std::uint32_t>& icon, int size) {
  constexpr int kStandsOut = 0x20;
  Census c;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::uint32_t p = icon[static_cast<std::size_t>(y * size + x)];
      if ((p >> 24) == 0) ++c.transparent;
      if ((p >> 24) != 0xFF) continue;
      const int r = channel(p, 16), g = channel(p, 8), b = channel(p, 0);
      if (r == 0 && g == 0 && b == 0) ++c.tile;
      if (g > r + kStandsOut && g > b + kStandsOut) {
        ++c.tree;
        c.treeX += x;
      }
      if (g > r + kStandsOut && b > r + kStandsOut && std::abs(g - b) < kStandsOut) {
        ++c.skier;
        c.skierX += x;
      }
    }
  }
  if (c.tree > 0) c.treeX /= c.tree;
  if (c.skier > 0) c.skierX /= c.skier;
  return c;
}

TEST(Icon, EverySizeShowsTheTreeAndTheSkierOnItsTile) {
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint32_t> icon = drawIcon(size);
    ASSERT_EQ(icon.size(), static_cast<std::size_t>(size * size));
    // The corners lie outside the rounded tile; the middle is on it.
    for (std::size_t corner : {std::size_t{0}, static_cast<std::size_t>(size - 1),
                               static_cast<std::size_t>(size * (size - 1)), icon.size() - 1}) {
      EXPECT_EQ(icon[corner], 0u);
    }
    EXPECT_EQ(icon[static_cast<std::size_t>(size / 2 * size + size / 2)] >> 24, 0xFFu);
    const Census c = count(icon, size);
    EXPECT_GT(c.transparent, 0);
    EXPECT_GT(c.tile, size * size / 4) << "the black tile";
    EXPECT_GT(c.tree, 0) << "the tree's green";
    EXPECT_GT(c.skier, 0) << "the skier's cyan";
    EXPECT_LT(c.treeX, c.skierX) << "the tree on the left, the skier on the right";
  }
}

TEST(Icon, ColoursAreTheGamesAsArgbWords) {
  // At 256 pixels the strokes are whole pixels wide: the exact words, alpha in the top byte,
  // red next, so that SDL's ARGB8888 and the PNG writer read them right.
  const std::vector<std::uint32_t> icon = drawIcon(256);
  std::size_t green = 0, cyan = 0, black = 0;
  for (std::uint32_t p : icon) {
    green += p == 0xFF00AA00u;
    cyan += p == 0xFF00AAAAu;
    black += p == 0xFF000000u;
  }
  EXPECT_GT(green, 100u);
  EXPECT_GT(cyan, 100u);
  EXPECT_GT(black, icon.size() / 2);
}

TEST(Icon, SizesOutsideTheRangeGiveNothing) {
  EXPECT_TRUE(drawIcon(0).empty());
  EXPECT_TRUE(drawIcon(-16).empty());
  EXPECT_TRUE(drawIcon(platform::vga::kMaxIconSize + 1).empty());
  EXPECT_EQ(drawIcon(1).size(), 1u);
}

}  // namespace
