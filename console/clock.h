// SPDX-License-Identifier: GPL-2.0-or-later
// The program's own time-of-day clock, which runs on frames.
//
// The operating system's clock is never set (that needs privileges and disturbs every other
// program): setClock sets this clock, and it advances by one frame's length at every frame, so a
// replay reads exactly the times the live game read, and a paused game's clock stands still.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/pace.h"

namespace console {

inline constexpr std::int64_t kHundredthsPerDay = 24LL * 60 * 60 * 100;

class GameClock {
 public:
  GameClock(Pace pace, std::int64_t startHundredths) : pace_(pace), setTo_(startHundredths) {}

  // Time of day in hundredths after `frame` frames of the run; wraps at midnight as a PC's did.
  std::int64_t hundredthsAt(std::int64_t frame) const {
    return (setTo_ + pace_.hundredthsAfter(frame - setAtFrame_)) % kHundredthsPerDay;
  }
  // "HH:MM:SS", the seconds rounded to the nearest (the hours do not wrap: 23:59:59.50 is
  // 24:00:00).
  std::string text(std::int64_t frame) const { return formatRounded(hundredthsAt(frame)); }
  void set(std::int64_t hundredths, std::int64_t frame) {
    setTo_ = hundredths;
    setAtFrame_ = frame;
  }

  static std::string formatRounded(std::int64_t hundredths);
  // "HH:MM:SS" (one or two digits a field, minutes and seconds optional) to hundredths; nothing
  // when the text is no valid time of day.
  static std::optional<std::int64_t> parse(std::string_view text);

 private:
  Pace pace_;
  std::int64_t setTo_;
  std::int64_t setAtFrame_ = 0;
};

}  // namespace console
