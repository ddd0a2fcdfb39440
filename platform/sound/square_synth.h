// SPDX-License-Identifier: GPL-2.0-or-later
// A band-limited square-wave synthesiser that plays the tune player's tones as a stream of samples.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/machine.h"

namespace platform {

// Renders mono float samples from the tones it pulls out of a ToneSource, one tone straight after
// the other. Entry lengths are counted in whole samples with the fractional rest carried on to the
// next entry, so a tune of any length keeps the music tick's exact pace. Each sounding entry is a
// square wave with PolyBLEP edges; the wave fades in and out over kRampMs where the speaker starts
// or falls silent, and changes pitch without a break in its phase. Not thread-safe: the caller
// serialises render() and stop() (the audio device's lock does).
// A source that never has a tone: what an output renders from once its own source is gone, so
// that a wave still sounding fades out without anything of the tune player's being touched.
console::ToneSource& noTones();

class SquareSynth {
 public:
  static constexpr float kAmplitude = 0.2f;  // peak level, about -14 dBFS
  static constexpr double kRampMs = 1.0;
  // While nothing sounds, the source is asked for a new tone this often (in output time).
  static constexpr double kIdlePollMs = 1.0;

  explicit SquareSynth(int sampleRateHz);

  // Fills `out` with `frames` samples, taking tones from `source` as they are due.
  void render(console::ToneSource& source, float* out, std::size_t frames);

  // The entry in progress ends here and the wave fades out; the next tone is asked for at once.
  void stop();

  // True once the wave has faded out and no entry is in progress.
  bool quiet() const { return !active_ && gain_ == 0.0f; }

  // How many tones have been taken from the source so far.
  std::uint64_t tonesTaken() const { return tonesTaken_; }

  int sampleRateHz() const { return sampleRateHz_; }

 private:
  // Starts one entry; `continuing` says whether it follows the previous entry without a pause.
  void begin(const console::Tone& tone, bool continuing);
  void renderSpan(float* out, std::size_t frames);

  int sampleRateHz_;
  std::uint64_t samplesPerTickNumerator_;  // samples per music tick, times kTimerHz
  std::uint64_t idlePollSamples_;
  float gainStep_;

  bool active_ = false;  // an entry (tone or silence) is in progress
  std::uint64_t remainingSamples_ = 0;
  std::uint64_t carry_ = 0;          // fraction of a sample owed to the next entry, times kTimerHz
  std::uint64_t idleCountdown_ = 0;  // samples until the source is asked again
  double phase_ = 0.0;               // position in the period, 0..1
  double increment_ = 0.0;           // periods per sample of the sounding frequency
  float gain_ = 0.0f;
  float targetGain_ = 0.0f;
  std::uint64_t tonesTaken_ = 0;
};

}  // namespace platform
