// SPDX-License-Identifier: GPL-2.0-or-later
// What the sound tests share: a note queue the audio thread can take from, the game's tune as the
// tune player queues it, and the notes found again in captured samples.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <vector>

#include "console/machine.h"

namespace slivo_test {

using console::Tone;

// A note queue as the tune player keeps it, safe to take from the audio thread.
class QueuedTones final : public console::ToneSource {
 public:
  void queue(const Tone& tone) {
    std::lock_guard lock(mutex_);
    tones_.push_back(tone);
    askedWhenEmpty_ = false;
  }
  void queue(std::initializer_list<Tone> tones) {
    std::lock_guard lock(mutex_);
    tones_.insert(tones_.end(), tones);
    askedWhenEmpty_ = false;
  }
  // `tones` join the queue as the audio side takes its next tone: queued while a tune plays,
  // however the threads happen to be scheduled.
  void queueOnNextTake(std::vector<Tone> tones) {
    std::lock_guard lock(mutex_);
    later_ = std::move(tones);
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return tones_.size() + later_.size();
  }
  bool empty() const {
    std::lock_guard lock(mutex_);
    return tones_.empty() && later_.empty();
  }
  // Blocks until the audio side, since tones were last queued, has asked for a tone and found none
  // (so that everything taken before has been rendered), or `limit` has passed; whether it did.
  bool waitUntilAskedWhenEmpty(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return asked_.wait_for(lock, limit, [this] { return askedWhenEmpty_; });
  }
  std::optional<Tone> takeTone() override {
    std::lock_guard lock(mutex_);
    if (tones_.empty()) {
      askedWhenEmpty_ = later_.empty();
      if (askedWhenEmpty_) asked_.notify_all();
      if (later_.empty()) return std::nullopt;
    }
    if (!later_.empty()) {
      tones_.insert(tones_.end(), later_.begin(), later_.end());
      later_.clear();
    }
    Tone tone = tones_.front();
    tones_.pop_front();
    return tone;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable asked_;
  std::deque<Tone> tones_;
  std::vector<Tone> later_;
  bool askedWhenEmpty_ = false;
};

inline constexpr std::uint32_t kScaleHz[] = {1047, 1175, 1319, 1397, 1568, 1760, 1976};
inline constexpr double kTickMs = 2048.0 / 1193180.0 * 1000.0;

// The game's bonus tune as the tune player queues it: seven notes of 31 ticks, each followed by a
// silence of 4 ticks.
inline std::vector<Tone> scale() {
  std::vector<Tone> tones;
  for (std::uint32_t hz : kScaleHz) {
    tones.push_back({hz, 31});
    tones.push_back({0, 4});
  }
  return tones;
}
inline void queueScale(QueuedTones& tones) {
  for (const Tone& tone : scale())
    tones.queue(tone);
}

// One stretch of sound in the capture: times in milliseconds from the start of the file.
struct Note {
  double startMs;
  double lengthMs;
  double frequencyHz;
};

// Finds the notes as runs of zero crossings: within a note the wave crosses zero every half
// period, between notes it rests for milliseconds.
inline std::vector<Note> findNotes(const std::vector<float>& samples, int rateHz) {
  std::vector<double> crossings;  // in samples, interpolated
  float last = 0.0f;
  std::size_t lastIndex = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float s = samples[i];
    if (s == 0.0f) continue;
    if (last != 0.0f && (s > 0.0f) != (last > 0.0f) && i == lastIndex + 1) {
      crossings.push_back(static_cast<double>(lastIndex) + last / (last - s));
    }
    last = s;
    lastIndex = i;
  }
  const double msPerSample = 1000.0 / rateHz;
  std::vector<Note> notes;
  std::size_t first = 0;
  for (std::size_t i = 1; i <= crossings.size(); ++i) {
    if (i < crossings.size() && (crossings[i] - crossings[i - 1]) * msPerSample < 2.0) continue;
    const std::size_t count = i - first;
    if (count >= 3) {
      const double spanMs = (crossings[i - 1] - crossings[first]) * msPerSample;
      const double frequencyHz = (static_cast<double>(count) - 1.0) / 2.0 / (spanMs / 1000.0);
      // Every note starts half a period before its first crossing.
      const double halfPeriodMs = 500.0 / frequencyHz;
      notes.push_back(
          {crossings[first] * msPerSample - halfPeriodMs, spanMs + halfPeriodMs, frequencyHz});
    }
    first = i;
  }
  return notes;
}

}  // namespace slivo_test
