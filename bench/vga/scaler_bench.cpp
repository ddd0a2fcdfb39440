// SPDX-License-Identifier: GPL-2.0-or-later
// How fast the sharp scaler brings a scaled picture up to date: the browser's picture (the text
// and a 16-pixel border, 752x432) to a 1920x1080 screen's canvas (1392x1080) and to the window's
// default size (896x691), as a pass of the game changes it (a few cells in each of six rows, as
// the trees come down), as a cleared screen does (every cell) and as the clock does (one cell).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/vga/sharp_scaler.h"
#include "platform/vga/text_renderer.h"

namespace {

namespace vga = platform::vga;

constexpr int kBorder = 16;
constexpr int kWidth = vga::kTextWidth + 2 * kBorder;
constexpr int kHeight = vga::kTextHeight + 2 * kBorder;

enum Change { kScattered, kEveryCell, kOneCell };

// A playfield with trees on it, as the game draws them, and the score line.
console::TextPage playfield() {
  console::TextPage page;
  for (auto& cell : page.cells)
    cell.attr = 7;
  const char* tree[] = {" \xBA ", " /\xBA\\ ", "//\xBA\\\\"};
  const std::array<std::array<int, 2>, 7> trees{
      {{2, 5}, {4, 19}, {7, 11}, {11, 23}, {14, 3}, {17, 15}, {20, 8}}};
  for (const auto& [row, column] : trees) {
    for (int line = 0; line < 3; ++line) {
      const int from = line == 0 ? column + 1 : column;
      for (int i = 0; tree[line][i] != 0; ++i)
        page.at(row + line, from + i) = {static_cast<std::uint8_t>(tree[line][i]), 2};
    }
  }
  const char score[] = "PUNTI 1230";
  for (int i = 0; score[i] != 0; ++i)
    page.at(1, 60 + i) = {static_cast<std::uint8_t>(score[i]), 15};
  return page;
}

struct Frames {
  std::vector<std::uint32_t> pictures[2];
  std::vector<vga::RowRange> bands;  // the source rows that differ between the two, band by band
};

vga::RowRange pixelRows(int firstRow, int lastRow) {
  return {kBorder + (firstRow - 1) * vga::kCellHeight, kBorder + lastRow * vga::kCellHeight};
}

// Two pictures that differ as `change` says; scaling them in turn changes that much each time.
Frames framesOf(Change change) {
  console::TextPage pages[2] = {playfield(), playfield()};
  Frames frames;
  if (change == kEveryCell) {
    for (std::size_t i = 0; i < pages[1].cells.size(); ++i) {
      pages[0].cells[i] = {static_cast<std::uint8_t>(i * 7),
                           static_cast<std::uint8_t>(i * 13 & 0x7F)};
      pages[1].cells[i] = {static_cast<std::uint8_t>(i * 7 + 1), pages[0].cells[i].attr};
    }
    frames.bands = {{0, kHeight}};
  } else if (change == kOneCell) {
    pages[1].at(1, 69).code = '9';
    frames.bands = {pixelRows(1, 1)};
  } else {
    // Two trees' rows, each with a tree coming down and single cells of others.
    for (const int row : {5, 6, 7, 15, 16, 17}) {
      for (const int column : {4 + row % 3, 20 + row % 5, 41, 63 - row % 4})
        pages[1].at(row, column) = {static_cast<std::uint8_t>(row % 2 ? 0xBA : '/'), 2};
    }
    frames.bands = {pixelRows(5, 7), pixelRows(15, 17)};
  }
  for (int i = 0; i < 2; ++i) {
    frames.pictures[i].resize(static_cast<std::size_t>(kWidth) * kHeight);
    vga::render(pages[i], console::CursorState{}, 1, vga::BlinkPhase{},
                vga::Target{frames.pictures[i].data(), kWidth, kBorder, kBorder,
                            vga::PixelFormat::kRgba8888});
  }
  return frames;
}

void scaleFrames(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const Frames frames = framesOf(static_cast<Change>(state.range(2)));
  vga::SharpScaler scaler(kWidth, kHeight, width, height);
  std::vector<std::uint32_t> target(static_cast<std::size_t>(width) * height);
  scaler.scale(frames.pictures[0].data(), kWidth, {0, kHeight}, target.data(), width);
  std::int64_t written = 0;
  std::size_t next = 1;
  for (auto _ : state) {
    for (const vga::RowRange band : frames.bands) {
      const vga::Region region =
          scaler.scale(frames.pictures[next].data(), kWidth, band, target.data(), width);
      written += static_cast<std::int64_t>(region.width) * region.height;
    }
    next ^= 1;
    benchmark::DoNotOptimize(target.data());
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Seconds per pixel of the regions written (shown with an SI prefix: n is nanoseconds).
  state.counters["s/pixel"] = benchmark::Counter(
      static_cast<double>(written), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["pixels"] = static_cast<double>(written) / static_cast<double>(state.iterations());
}
BENCHMARK(scaleFrames)
    ->ArgNames({"width", "height", "change"})
    ->ArgsProduct({{1392}, {1080}, {kScattered, kEveryCell, kOneCell}})
    ->ArgsProduct({{896}, {691}, {kScattered, kEveryCell, kOneCell}});

}  // namespace
