// SPDX-License-Identifier: GPL-2.0-or-later
// Rendering speed of the square-wave synthesiser, in samples per second of one core.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/sound/square_synth.h"

namespace {

constexpr int kRateHz = 48000;
constexpr std::size_t kBufferFrames = 512;

// The game's bonus tune over and over: seven notes of 31 ticks, each with 4 silent ticks, so the
// notes, their fades and their pauses are all in the mix.
class EndlessScale final : public console::ToneSource {
 public:
  std::optional<console::Tone> takeTone() override {
    static constexpr std::uint32_t kHz[] = {1047, 1175, 1319, 1397, 1568, 1760, 1976};
    const std::size_t i = next_++ % 14;
    return console::Tone{i % 2 == 0 ? kHz[i / 2] : 0u, i % 2 == 0 ? 31u : 4u};
  }

 private:
  std::size_t next_ = 0;
};

// A source with one endless note, the case of a long tone.
class EndlessNote final : public console::ToneSource {
 public:
  std::optional<console::Tone> takeTone() override { return console::Tone{7902, 60000}; }
};

// Nothing queued: the idle synth asks every millisecond and writes silence.
class NoTones final : public console::ToneSource {
 public:
  std::optional<console::Tone> takeTone() override { return std::nullopt; }
};

template <typename Source>
void renderBuffers(benchmark::State& state) {
  platform::SquareSynth synth(kRateHz);
  Source source;
  std::vector<float> buffer(kBufferFrames);
  for (auto _ : state) {
    synth.render(source, buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  const auto samples = static_cast<double>(state.iterations() * kBufferFrames);
  state.counters["samples/s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
  // Seconds of sound rendered per second: how many times faster than the device plays them.
  state.counters["audio_seconds"] =
      benchmark::Counter(samples / kRateHz, benchmark::Counter::kIsRate);
}

BENCHMARK(renderBuffers<EndlessScale>)->Name("synth/scale");
BENCHMARK(renderBuffers<EndlessNote>)->Name("synth/long_high_note");
BENCHMARK(renderBuffers<NoTones>)->Name("synth/idle");

}  // namespace
