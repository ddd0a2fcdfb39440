// SPDX-License-Identifier: GPL-2.0-or-later
// The icon drawn from the font: the scene is laid out in text cells as the game prints it, turned
// into a small bitmap of colour numbers, and sampled onto a rounded tile at the size asked for.
#include "platform/vga/icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "platform/vga/font_8x16.h"
#include "platform/vga/text_renderer.h"

namespace platform::vga {
namespace {

constexpr int kTreeColour = 2;   // game/trees.cpp
constexpr int kSkierColour = 3;  // game/main_loop.cpp
constexpr int kTileColour = 0;   // the playfield's background

struct Piece {
  int row;
  int column;
  std::string_view text;
  int colour;
};

// A tree as it comes down, and beside it, a row lower, the skier going straight on: the figures
// of game/trees.cpp and game/main_loop.cpp, character for character.
constexpr int kSceneColumns = 8;
constexpr int kSceneRows = 4;
constexpr Piece kScene[] = {
    {0, 1, " \xBA ", kTreeColour},     {1, 0, " /\xBA\\ ", kTreeColour},
    {2, 0, "//\xBA\\\\", kTreeColour}, {1, 5, " O ", kSkierColour},
    {2, 5, "-\xBA-", kSkierColour},    {3, 5, " \xB3 ", kSkierColour},
};

constexpr int kSceneWidth = kSceneColumns * kCellWidth;
constexpr int kSceneHeight = kSceneRows * kCellHeight;

// The scene's pixels as colour numbers, -1 where no glyph pixel is lit; and the box of lit ones.
struct Scene {
  std::array<signed char, kSceneWidth * kSceneHeight> pixels{};
  int left = kSceneWidth, top = kSceneHeight, right = 0, bottom = 0;  // right, bottom exclusive

  int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * kSceneWidth + x)]; }
};

Scene layScene() {
  Scene scene;
  scene.pixels.fill(-1);
  for (const Piece& piece : kScene) {
    for (std::size_t i = 0; i < piece.text.size(); ++i) {
      const Glyph& glyph = kFont8x16[static_cast<unsigned char>(piece.text[i])];
      const int cellX = (piece.column + static_cast<int>(i)) * kCellWidth;
      const int cellY = piece.row * kCellHeight;
      for (int y = 0; y < kGlyphHeight; ++y) {
        for (int x = 0; x < kGlyphWidth; ++x) {
          if ((glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) == 0) continue;
          const int px = cellX + x;
          const int py = cellY + y;
          scene.pixels[static_cast<std::size_t>(py * kSceneWidth + px)] =
              static_cast<signed char>(piece.colour);
          scene.left = std::min(scene.left, px);
          scene.top = std::min(scene.top, py);
          scene.right = std::max(scene.right, px + 1);
          scene.bottom = std::max(scene.bottom, py + 1);
        }
      }
    }
  }
  return scene;
}

// The tile, in units of the icon's side: inset from the edges, with rounded corners.
constexpr double kTileInset = 1.0 / 16;
constexpr double kTileRadius = 3.0 / 16;
// The scene's longer side spans this much of the icon, centred.
constexpr double kSceneSpan = 0.76;

bool insideTile(double u, double v) {
  const double straight = 0.5 - kTileInset - kTileRadius;  // half the side of the flat part
  const double dx = std::max(std::abs(u - 0.5) - straight, 0.0);
  const double dy = std::max(std::abs(v - 0.5) - straight, 0.0);
  return std::abs(u - 0.5) <= 0.5 - kTileInset && std::abs(v - 0.5) <= 0.5 - kTileInset &&
         dx * dx + dy * dy <= kTileRadius * kTileRadius;
}

}  // namespace

std::vector<std::uint32_t> drawIcon(int size) {
  if (size < 1 || size > kMaxIconSize) return {};
  static const Scene scene = layScene();
  const int boxWidth = scene.right - scene.left;
  const int boxHeight = scene.bottom - scene.top;
  // Icon units a scene pixel, and where the box's top left corner lands.
  const double unit = kSceneSpan / std::max(boxWidth, boxHeight);
  const double originU = 0.5 - unit * boxWidth / 2;
  const double originV = 0.5 - unit * boxHeight / 2;

  // Samples a pixel along each axis: enough for two to a scene pixel when the icon is smaller
  // than the scene, so that thin strokes blend in rather than drop out.
  const double pixelsPerScenePixel = unit * size;
  const int samples = std::clamp(static_cast<int>(std::ceil(2.0 / pixelsPerScenePixel)), 4, 32);
  // Below one pixel a scene pixel, a stroke's share of a pixel counts up to this many times, so
  // that the one-pixel lines of the font still stand out at 16x16 rather than fade into the tile.
  const double strokeGain = std::clamp(0.5 / pixelsPerScenePixel, 1.0, 3.0);
  const std::uint32_t tileRgb = kPalette[kTileColour];

  std::vector<std::uint32_t> icon(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      std::array<double, 3> stroke{};  // sums of the lit samples' channels, red first
      int covered = 0;                 // samples on the tile
      int lit = 0;                     // of which on a glyph's pixel
      for (int j = 0; j < samples; ++j) {
        const double v = (py + (j + 0.5) / samples) / size;
        for (int i = 0; i < samples; ++i) {
          const double u = (px + (i + 0.5) / samples) / size;
          if (!insideTile(u, v)) continue;
          ++covered;
          const int sx = scene.left + static_cast<int>(std::floor((u - originU) / unit));
          const int sy = scene.top + static_cast<int>(std::floor((v - originV) / unit));
          if (sx < scene.left || sx >= scene.right || sy < scene.top || sy >= scene.bottom ||
              scene.at(sx, sy) < 0) {
            continue;
          }
          const std::uint32_t rgb = kPalette[static_cast<std::size_t>(scene.at(sx, sy))];
          for (int k = 0; k < 3; ++k)
            stroke[static_cast<std::size_t>(k)] += (rgb >> (16 - 8 * k)) & 0xFF;
          ++lit;
        }
      }
      if (covered == 0) continue;  // transparent black
      const double share = lit == 0 ? 0.0 : std::min(1.0, strokeGain * lit / covered);
      std::uint32_t argb =
          static_cast<std::uint32_t>(std::lround(255.0 * covered / (samples * samples))) << 24;
      for (int k = 0; k < 3; ++k) {
        const double tile = (tileRgb >> (16 - 8 * k)) & 0xFF;
        const double ink = lit == 0 ? tile : stroke[static_cast<std::size_t>(k)] / lit;
        argb |= static_cast<std::uint32_t>(std::lround(tile + (ink - tile) * share))
                << (16 - 8 * k);
      }
      icon[static_cast<std::size_t>(py) * static_cast<std::size_t>(size) +
           static_cast<std::size_t>(px)] = argb;
    }
  }
  return icon;
}

}  // namespace platform::vga
