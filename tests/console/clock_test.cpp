// SPDX-License-Identifier: GPL-2.0-or-later
// The clock's rounding, its parsing, and its run on frames.
#include "console/clock.h"

#include <gtest/gtest.h>

namespace console {
namespace {

std::int64_t at(int h, int m, int s, int hundredths) {
  return ((h * 60 + m) * 60 + s) * 100 + hundredths;
}

TEST(GameClockTest, RoundsTheSecondsToTheNearestWithoutWrappingTheHours) {
  struct Case {
    std::int64_t hundredths;
    const char* text;
  } cases[] = {
      {at(10, 59, 59, 50), "11:00:00"}, {at(10, 59, 59, 49), "10:59:59"},
      {at(23, 59, 59, 50), "24:00:00"}, {at(0, 0, 0, 0), "00:00:00"},
      {at(0, 0, 0, 50), "00:00:01"},    {at(9, 5, 7, 99), "09:05:08"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GameClock::formatRounded(c.hundredths), c.text);
}

TEST(GameClockTest, ParsesOnlyValidTimes) {
  EXPECT_EQ(GameClock::parse("00:00:00"), 0);
  EXPECT_EQ(GameClock::parse("23:59:59"), at(23, 59, 59, 0));
  EXPECT_EQ(GameClock::parse("7:5:3"), at(7, 5, 3, 0));
  EXPECT_EQ(GameClock::parse("12"), at(12, 0, 0, 0));
  for (const char* bad : {"", "24:00:00", "00:60:00", "00:00:60", "ab", "1:2:3:4", "12:", "-1:00",
                          "00:00:00 ", "123:00:00"}) {
    EXPECT_FALSE(GameClock::parse(bad)) << bad;
  }
}

TEST(GameClockTest, RunsOnFramesAtThePaceAndWrapsAtMidnight) {
  GameClock clock(Pace{}, at(10, 7, 45, 20));
  EXPECT_EQ(clock.text(0), "10:07:45");
  clock.set(0, 100);
  EXPECT_EQ(clock.text(100), "00:00:00");
  EXPECT_EQ(clock.text(109), "00:00:00");  // 9 frames: 49 hundredths
  EXPECT_EQ(clock.text(110), "00:00:01");  // 10 frames: 54 hundredths
  // An hour of frames at the PC timer's rate, from the frame count rather than summed.
  EXPECT_EQ(clock.hundredthsAt(100 + 65543), 65543LL * 6553600 / 1193180);
  GameClock late(Pace::perSecond(100), at(23, 59, 59, 90));
  EXPECT_EQ(late.hundredthsAt(20), 10);
}

}  // namespace
}  // namespace console
