// SPDX-License-Identifier: GPL-2.0-or-later
// The square-wave synthesiser.
#include "platform/sound/square_synth.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {
namespace {

constexpr std::uint64_t kTimerClockHz = 1193180;
constexpr std::uint64_t kTimerPeriodsPerTick = 2048;

// Above this many periods per sample even band-limited edges fold back into the audible range; such
// a tone is far above hearing on any common device rate anyway, so it plays as silence.
constexpr double kMaxIncrement = 0.45;

// The PolyBLEP residual: the difference between a band-limited step and the naive one, for an edge
// at phase 0 of a wave advancing `dt` periods per sample.
inline double polyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

class NoTones final : public console::ToneSource {
 public:
  std::optional<console::Tone> takeTone() override { return std::nullopt; }
};

}  // namespace

console::ToneSource& noTones() {
  static NoTones none;
  return none;
}

SquareSynth::SquareSynth(int sampleRateHz)
    : sampleRateHz_(sampleRateHz),
      samplesPerTickNumerator_(kTimerPeriodsPerTick * static_cast<std::uint64_t>(sampleRateHz)),
      idlePollSamples_(static_cast<std::uint64_t>(
          std::max(1.0, std::floor(sampleRateHz * kIdlePollMs / 1000.0)))),
      gainStep_(static_cast<float>(1.0 / std::max(1.0, sampleRateHz * kRampMs / 1000.0))) {}

void SquareSynth::render(console::ToneSource& source, float* out, std::size_t frames) {
  while (frames > 0) {
    std::uint64_t span = 0;
    if (active_) {
      if (remainingSamples_ == 0) {
        // The entry is over: the next one follows on the very next sample, or the speaker falls
        // silent and the player goes idle.
        if (auto tone = source.takeTone()) {
          ++tonesTaken_;
          begin(*tone, true);
        } else {
          active_ = false;
          targetGain_ = 0.0f;
          idleCountdown_ = idlePollSamples_;
        }
        continue;
      }
      span = std::min<std::uint64_t>(frames, remainingSamples_);
      remainingSamples_ -= span;
    } else {
      if (idleCountdown_ == 0) {
        if (auto tone = source.takeTone()) {
          ++tonesTaken_;
          begin(*tone, false);
          continue;
        }
        idleCountdown_ = idlePollSamples_;
      }
      span = std::min<std::uint64_t>(frames, idleCountdown_);
      idleCountdown_ -= span;
    }
    renderSpan(out, static_cast<std::size_t>(span));
    out += span;
    frames -= static_cast<std::size_t>(span);
  }
}

void SquareSynth::stop() {
  active_ = false;
  remainingSamples_ = 0;
  carry_ = 0;
  targetGain_ = 0.0f;
  idleCountdown_ = 0;
}

void SquareSynth::begin(const console::Tone& tone, bool continuing) {
  // A tune that starts from idle owes nothing to the one before it.
  if (!continuing) carry_ = 0;
  const std::uint64_t numerator =
      static_cast<std::uint64_t>(tone.durationTicks) * samplesPerTickNumerator_ + carry_;
  remainingSamples_ = numerator / kTimerClockHz;
  carry_ = numerator % kTimerClockHz;
  active_ = true;

  const double increment = static_cast<double>(tone.frequencyHz) / sampleRateHz_;
  if (tone.frequencyHz == 0 || increment >= kMaxIncrement) {
    // The wave keeps its last pitch while it fades out.
    targetGain_ = 0.0f;
    return;
  }
  // From silence every note starts at the top of its period; a note that follows a sounding one
  // takes over its phase, so the change of pitch makes no step.
  if (gain_ == 0.0f) phase_ = 0.0;
  increment_ = increment;
  targetGain_ = 1.0f;
}

void SquareSynth::renderSpan(float* out, std::size_t frames) {
  const double dt = increment_;
  for (std::size_t i = 0; i < frames; ++i) {
    if (gain_ != targetGain_) {
      gain_ = gain_ < targetGain_ ? std::min(targetGain_, gain_ + gainStep_)
                                  : std::max(targetGain_, gain_ - gainStep_);
    }
    if (gain_ == 0.0f) {
      std::fill(out + i, out + frames, 0.0f);
      return;
    }
    const double t = phase_;
    double falling = t + 0.5;
    if (falling >= 1.0) falling -= 1.0;
    const double value = (t < 0.5 ? 1.0 : -1.0) + polyBlep(t, dt) - polyBlep(falling, dt);
    // The ramp is shaped (smoothstep) so that it starts and ends without a corner.
    const float level = gain_ * gain_ * (3.0f - 2.0f * gain_);
    out[i] = kAmplitude * level * static_cast<float>(value);
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
}

}  // namespace platform
