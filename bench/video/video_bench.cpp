// SPDX-License-Identifier: GPL-2.0-or-later
// Video export's speed: frames a second encoded at 960x720, with their sound, for each kind of
// file. Each frame a few cells' worth of pixels change, as in play; the output is written and
// removed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/video/video_loader.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 720;
constexpr int kFrames = 300;  // ten seconds at 30 a second
constexpr double kRate = 30;

void encode(benchmark::State& state, platform::VideoKind kind, const char* extension) {
  std::string error;
  const platform::video_module::Factories* module =
      platform::video_module::load(SLIVO_VIDEO_MODULE_FILE, error);
  if (module == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  const slivo_test::TempFolder folder("slivo_video_bench_");
  if (folder.path().empty()) {
    state.SkipWithError("cannot make a temporary folder");
    return;
  }
  const std::string path = folder / (std::string("video") + extension);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight, 0xFF0000AA);
  std::vector<std::int16_t> samples(platform::kCaptureSampleRate / 30);
  for (auto _ : state) {
    auto sink = module->openSink(path, kind, kWidth, kHeight, kRate, error);
    if (sink == nullptr) {
      state.SkipWithError(error.c_str());
      return;
    }
    for (int frame = 0; frame < kFrames; ++frame) {
      // Three cells (12x28 pixels each) change: a falling tree and the skier.
      for (int cell = 0; cell < 3; ++cell) {
        const int x0 = (frame * 37 + cell * 300) % (kWidth - 12);
        const int y0 = (frame * 28 + cell * 200) % (kHeight - 28);
        for (int y = y0; y < y0 + 28; ++y)
          for (int x = x0; x < x0 + 12; ++x)
            pixels[static_cast<std::size_t>(y) * kWidth + x] ^= 0x00AAAA00;
      }
      sink->picture({kWidth, kHeight, pixels}, frame / kRate);
      for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = (frame * samples.size() + i) / 60 % 2 != 0 ? 8000 : -8000;
      sink->sound(samples);
    }
    if (!sink->finish(kFrames / kRate, error)) state.SkipWithError(error.c_str());
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(kFrames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_EncodeWebm(benchmark::State& state) {
  encode(state, platform::VideoKind::kWebm, ".webm");
}
void BM_EncodeMp4(benchmark::State& state) {
  encode(state, platform::VideoKind::kMp4, ".mp4");
}
BENCHMARK(BM_EncodeWebm)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_EncodeMp4)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
