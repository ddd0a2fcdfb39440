// SPDX-License-Identifier: GPL-2.0-or-later
// How fast the window shows pages: the VGA renderer alone, and whole frames presented by the window
// frontend under SDL's offscreen video driver (software rendering, as on a machine without a GPU).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/devices.h"
#include "platform/frontend.h"
#include "platform/vga/text_renderer.h"
#include "platform/window/window_frontend.h"

namespace {

console::TextPage busyPage() {
  console::TextPage page;
  for (std::size_t i = 0; i < page.cells.size(); ++i) {
    page.cells[i] = {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13 & 0x7F)};
  }
  return page;
}

void renderPage(benchmark::State& state) {
  const console::TextPage page = busyPage();
  std::vector<std::uint32_t> pixels(platform::vga::kTextWidth * platform::vga::kTextHeight);
  platform::vga::Target target;
  target.pixels = pixels.data();
  for (auto _ : state) {
    platform::vga::render(page, console::CursorState{}, 7, platform::vga::BlinkPhase{}, target);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(renderPage);

// A frame drawn and presented: with a few cells changed, as a pass of the game changes them (the
// clock, a tree), or with every cell changed (a cleared or scrolled screen).
void presentFrame(benchmark::State& state) {
  platform::FrontendOptions options;
  options.devices.sound = false;
  options.openDevices = platform::kChosenDevices;
  options.window.squarePixels = state.range(0) != 0;
  options.window.integerScale = state.range(0) != 0;
  const bool everyCell = state.range(1) != 0;
  auto machine = platform::window::openWindow(options);
  console::TextPage page = busyPage();
  std::uint8_t code = 0;
  for (auto _ : state) {
    ++code;
    if (everyCell) {
      for (auto& cell : page.cells)
        cell.code = static_cast<std::uint8_t>(cell.code + 1);
    } else {
      page.at(3, 31).code = code;
      page.at(10, 12).code = code;
      page.at(11, 12).code = code;
    }
    machine->present(page, console::CursorState{}, 7);
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(presentFrame)
    ->ArgNames({"square_integer", "every_cell"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
