// SPDX-License-Identifier: GPL-2.0-or-later
// Tests of the square-wave synthesiser on its own: timing, band limiting, fades.
#include "platform/sound/square_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <numbers>
#include <vector>

namespace {

using console::Tone;
using platform::SquareSynth;

// Hands out queued tones and notes the sample position at which each was asked for.
class ScriptedTones final : public console::ToneSource {
 public:
  std::deque<Tone> tones;
  std::uint64_t position = 0;  // set by the test as it renders
  std::vector<std::uint64_t> takenAt;
  std::vector<std::uint64_t> askedAt;

  std::optional<Tone> takeTone() override {
    askedAt.push_back(position);
    if (tones.empty()) return std::nullopt;
    Tone tone = tones.front();
    tones.pop_front();
    takenAt.push_back(position);
    return tone;
  }
};

std::vector<float> renderAll(SquareSynth& synth, ScriptedTones& source, std::size_t frames) {
  std::vector<float> out(frames);
  synth.render(source, out.data(), frames);
  return out;
}

// The magnitude of one frequency in the samples, relative to a full-scale sine.
double level(const std::vector<float>& samples, double frequencyHz, int rateHz) {
  double re = 0.0;
  double im = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // A Hann window keeps the strong fundamental from leaking over the weak aliases.
    const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                               static_cast<double>(samples.size()));
    const double angle = 2.0 * std::numbers::pi * frequencyHz * static_cast<double>(i) / rateHz;
    re += window * samples[i] * std::cos(angle);
    im += window * samples[i] * std::sin(angle);
  }
  return 4.0 * std::hypot(re, im) / static_cast<double>(samples.size());
}

// The game's scale and the line editor's beep, each note followed by a silence, many times over.
std::deque<Tone> longTune(std::vector<std::uint64_t>& startTicks, std::uint64_t& totalTicks) {
  std::deque<Tone> tones;
  totalTicks = 0;
  for (int repeat = 0; repeat < 100; ++repeat) {
    for (std::uint32_t hz : {1047u, 1175u, 1319u, 1397u, 1568u, 1760u, 1976u, 1000u, 500u}) {
      for (std::uint32_t duration : {31u, 4u, 1u}) {
        tones.push_back({duration == 4 ? 0u : hz, duration});
        startTicks.push_back(totalTicks);
        totalTicks += duration;
      }
    }
  }
  return tones;
}

// Every entry starts exactly at the sample where the music ticks before it end, however long the
// tune and however the output is cut into buffers: the fractional rest is carried, nothing drifts.
TEST(SquareSynth, EntriesStartOnTheExactSampleOfTheirTick) {
  for (int rateHz : {48000, 44100, 22050}) {
    SCOPED_TRACE(rateHz);
    const auto rate = static_cast<std::uint64_t>(rateHz);
    std::vector<std::uint64_t> startTicks;
    std::uint64_t totalTicks = 0;
    ScriptedTones bySample;
    bySample.tones = longTune(startTicks, totalTicks);
    const std::uint64_t end = totalTicks * 2048 * rate / 1193180;

    // One sample at a time, so that the position of each take is the position of its sample.
    SquareSynth synth(rateHz);
    std::vector<float> expected(end + 1000);
    for (; bySample.position < expected.size(); ++bySample.position) {
      synth.render(bySample, &expected[bySample.position], 1);
    }
    ASSERT_EQ(bySample.takenAt.size(), startTicks.size());
    for (std::size_t i = 0; i < startTicks.size(); ++i) {
      ASSERT_EQ(bySample.takenAt[i], startTicks[i] * 2048 * rate / 1193180) << "entry " << i;
    }
    // Once the queue ran dry, the idle synth keeps asking at least every millisecond of output.
    for (std::size_t i = bySample.askedAt.size() - 5; i < bySample.askedAt.size(); ++i) {
      EXPECT_LE(bySample.askedAt[i] - bySample.askedAt[i - 1], rate / 1000);
    }

    // The same tune in buffers of odd sizes gives the very same samples.
    std::uint64_t ignored = 0;
    ScriptedTones byBuffer;
    std::vector<std::uint64_t> unused;
    byBuffer.tones = longTune(unused, ignored);
    SquareSynth buffered(rateHz);
    std::vector<float> samples(expected.size());
    std::size_t done = 0;
    for (std::size_t i = 0; done < samples.size(); ++i) {
      const std::size_t sizes[] = {997, 1, 512, 63};
      const std::size_t n = std::min(sizes[i % 4], samples.size() - done);
      buffered.render(byBuffer, &samples[done], n);
      done += n;
    }
    EXPECT_TRUE(samples == expected);
  }
}

// A high note's edges are band-limited: what folds back from above half the sample rate stays far
// below the note itself (a naive square wave folds its fifth harmonic back at only -14 dB).
TEST(SquareSynth, HighNotesDoNotAlias) {
  constexpr int kRateHz = 48000;
  constexpr double kNoteHz = 7902.0;  // the highest natural of the music text
  SquareSynth synth(kRateHz);
  ScriptedTones source;
  source.tones.push_back({7902, 2000});
  std::vector<float> samples = renderAll(synth, source, kRateHz / 2);
  samples.erase(samples.begin(), samples.begin() + 1000);  // past the fade-in

  const double fundamental = level(samples, kNoteHz, kRateHz);
  EXPECT_NEAR(fundamental, SquareSynth::kAmplitude * 4.0 / std::numbers::pi, 0.05);
  for (int harmonic = 5; harmonic <= 15; harmonic += 2) {
    double alias = std::fmod(harmonic * kNoteHz, kRateHz);
    if (alias > kRateHz / 2) alias = kRateHz - alias;
    const double db = 20.0 * std::log10(level(samples, alias, kRateHz) / fundamental);
    EXPECT_LT(db, -30.0) << "harmonic " << harmonic << " folds back at " << alias << " Hz";
  }
}

// Where the speaker starts or falls silent, the wave fades over about a millisecond instead of
// jumping; between two notes it goes on at full strength; after the fade it is exactly silent.
TEST(SquareSynth, FadesAtTheEdgesOfSoundOnly) {
  constexpr int kRateHz = 48000;
  const auto rampSamples = static_cast<std::size_t>(kRateHz * SquareSynth::kRampMs / 1000.0);
  SquareSynth synth(kRateHz);
  ScriptedTones source;
  source.tones.push_back({1000, 30});
  source.tones.push_back({500, 30});
  source.tones.push_back({0, 30});
  const std::size_t silenceStart = 60ull * 2048 * kRateHz / 1193180;
  std::vector<float> samples = renderAll(synth, source, silenceStart + 2000);

  // The peak of each quarter millisecond.
  auto peak = [&](std::size_t from) {
    float most = 0.0f;
    for (std::size_t i = from; i < from + 12; ++i)
      most = std::max(most, std::abs(samples[i]));
    return most;
  };
  const float full = SquareSynth::kAmplitude;
  EXPECT_LT(peak(0), 0.3f * full);
  EXPECT_GT(peak(rampSamples), 0.9f * full);
  for (std::size_t i = rampSamples; i + 12 < silenceStart; i += 12) {
    ASSERT_GT(peak(i), 0.9f * full) << "at sample " << i;  // no dip where the pitch changes
  }
  EXPECT_GT(peak(silenceStart - 12), 0.9f * full);
  EXPECT_LT(peak(silenceStart + rampSamples - 12), 0.3f * full);
  for (std::size_t i = silenceStart + rampSamples + 1; i < samples.size(); ++i) {
    ASSERT_EQ(samples[i], 0.0f) << "at sample " << i;
  }

  // stop() fades a sounding note the same way, and the next tone is asked for at once.
  source.tones.push_back({1000, 3000});
  samples = renderAll(synth, source, 2000);
  ASSERT_GT(peak(1900), 0.9f * full);
  synth.stop();
  const std::size_t asks = source.askedAt.size();
  samples = renderAll(synth, source, 2 * rampSamples);
  EXPECT_GT(source.askedAt.size(), asks);
  EXPECT_GT(peak(0), 0.5f * full);
  EXPECT_EQ(samples.back(), 0.0f);
  EXPECT_TRUE(synth.quiet());
}

}  // namespace
