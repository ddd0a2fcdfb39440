// SPDX-License-Identifier: GPL-2.0-or-later
// The frame pace: deadlines one frame apart without drift, a fresh start after a stall or a pause.
#include "platform/shared/frame_pacer.h"

#include <gtest/gtest.h>

namespace {

using platform::FramePacer;
using namespace std::chrono_literals;

TEST(FramePacer, KeepsAbsoluteDeadlinesAndStartsAfreshOnlyAfterAStall) {
  FramePacer pacer(0.05);  // 50 ms frames: the stall threshold is the quarter second
  const FramePacer::Clock::time_point t0{};
  EXPECT_EQ(pacer.next(t0), t0 + 50ms);
  // A frame that took long but less than the threshold is caught up with, without drift.
  EXPECT_EQ(pacer.next(t0 + 290ms), t0 + 100ms);
  EXPECT_EQ(pacer.next(t0 + 290ms), t0 + 150ms);
  // Further behind than that: the pace starts from now.
  EXPECT_EQ(pacer.next(t0 + 900ms), t0 + 900ms);
  EXPECT_EQ(pacer.next(t0 + 900ms), t0 + 950ms);
}

TEST(FramePacer, APauseMovesTheNextDeadlineToOneFrameAfterIt) {
  FramePacer pacer(0.05);
  const FramePacer::Clock::time_point t0{};
  pacer.next(t0);
  pacer.restartAt(t0 + 10s);
  EXPECT_EQ(pacer.next(t0 + 10s), t0 + 10s + 50ms);
  EXPECT_EQ(pacer.resumeAt(t0 + 20s), t0 + 20s + 50ms);
  EXPECT_EQ(pacer.next(t0 + 20s), t0 + 20s + 100ms);
}

TEST(FramePacer, SlowFramesAreNeverCaughtUpWithInABurst) {
  FramePacer pacer(10.0);  // a replay at 0.1 passes a second: the threshold is two frames
  const FramePacer::Clock::time_point t0{};
  EXPECT_EQ(FramePacer::resyncAfter(pacer.frame()), pacer.frame() * 2);
  pacer.next(t0);
  EXPECT_EQ(pacer.next(t0 + 15s), t0 + 20s);
  EXPECT_EQ(pacer.next(t0 + 60s), t0 + 60s);
}

}  // namespace
