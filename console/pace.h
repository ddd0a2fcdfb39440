// SPDX-License-Identifier: GPL-2.0-or-later
// The pace of the frames, and the time of day that a number of frames adds up to.
#pragma once

#include <cstdint>

namespace console {

// One frame per control reading. By default one per tick of the PC timer (65536 / 1193180 s, about
// 18.2 a second); any other positive rate may be asked for.
class Pace {
 public:
  // The rates a run may be asked for. A slower one would take over a quarter of an hour a frame,
  // and its clock arithmetic would overflow long before the run ended; a faster one is no game.
  static constexpr double kSlowestPerSecond = 0.001;
  static constexpr double kFastestPerSecond = 1e9;
  static constexpr bool accepts(double framesPerSecond) {
    return framesPerSecond >= kSlowestPerSecond && framesPerSecond <= kFastestPerSecond;
  }

  Pace() = default;  // the PC timer's rate
  static Pace perSecond(double framesPerSecond) { return Pace(framesPerSecond); }

  bool isPcTimer() const { return framesPerSecond_ <= 0; }
  double framesPerSecond() const { return isPcTimer() ? 1193180.0 / 65536.0 : framesPerSecond_; }
  double frameSeconds() const { return 1.0 / framesPerSecond(); }

  // Hundredths of a second that n frames last, rounded down, computed from n rather than summed
  // frame by frame so that a replay reads exactly the times the live game read.
  std::int64_t hundredthsAfter(std::int64_t frames) const {
    if (isPcTimer()) return frames * 6553600 / 1193180;
    return static_cast<std::int64_t>(static_cast<double>(frames) * 100.0 / framesPerSecond_);
  }

  // Music ticks (2048 timer periods) that one frame lasts: 32 at the PC timer's rate.
  double musicTicksPerFrame() const {
    return isPcTimer() ? 32.0 : 1193180.0 / 2048.0 / framesPerSecond_;
  }

 private:
  explicit Pace(double framesPerSecond) : framesPerSecond_(framesPerSecond) {}
  double framesPerSecond_ = 0;  // 0: the PC timer's rate
};

}  // namespace console
