// SPDX-License-Identifier: GPL-2.0-or-later
// The headless machine: the tone clock that runs on frames, the page it keeps, and its end.
#include "platform/headless/headless_frontend.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/support/captured_tones.h"
#include "tests/support/log_sink.h"

namespace platform {

void PrintTo(const HeadlessFrontend::SoundedTone& tone, std::ostream* out) {
  *out << "{" << tone.startTick << ", " << tone.frequencyHz << " Hz, " << tone.durationTicks << "}";
}

namespace {

using slivo_test::LogSink;
using ToneQueue = slivo_test::QueuedTones;
using Sounded = HeadlessFrontend::SoundedTone;
using Log = std::vector<Sounded>;

class HeadlessToneClock : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.connectTones(tones_);
    machine_.logTones(true);
  }
  void frame(std::int64_t n) { machine_.pollInput(sink_, n); }
  void queue(std::initializer_list<console::Tone> entries) {
    tones_.queue(entries);
    machine_.tonesQueued();
  }

  HeadlessFrontend machine_;
  ToneQueue tones_;
  LogSink sink_;
};

TEST_F(HeadlessToneClock, AnEntryQueuedWhileIdleStartsAtItsFrame) {
  frame(5);
  queue({{440, 31}});
  EXPECT_EQ(machine_.toneLog(), (Log{{160, 440, 31}}));
  for (int n = 6; n <= 12; ++n)
    frame(n);
  queue({{523, 10}});  // idle since tick 191: starts at frame 12
  EXPECT_EQ(machine_.toneLog().back(), (Sounded{384, 523, 10}));
}

TEST_F(HeadlessToneClock, EntriesFollowEachOtherWithoutAGap) {
  frame(2);
  // A note of the game's tune: a tone, then its silence; then the next note.
  queue({{262, 31}, {0, 4}, {294, 31}, {0, 4}});
  EXPECT_EQ(tones_.size(), 3u);  // only what has started is taken
  frame(3);                      // tick 96: the silence from 95 to 99 has started
  EXPECT_EQ(tones_.size(), 2u);
  queue({{330, 31}});  // queued while sounding: after what is queued, not at this frame
  for (int n = 4; n <= 8; ++n)
    frame(n);
  EXPECT_EQ(machine_.toneLog(), (Log{{64, 262, 31}, {99, 294, 31}, {134, 330, 31}}));
  EXPECT_EQ(tones_.size(), 0u);
}

TEST_F(HeadlessToneClock, WaitingForTonesTakesOneEntryAndMovesTheClockOn) {
  frame(1);
  queue({{100, 100}, {200, 100}, {300, 100}});
  EXPECT_EQ(machine_.toneLog().size(), 1u);
  machine_.waitForTones(tones_);
  EXPECT_EQ(machine_.toneLog().size(), 2u);
  EXPECT_EQ(machine_.toneTick(), 132);
  machine_.waitForTones(tones_);
  machine_.waitForTones(tones_);  // the last one ends; nothing follows
  EXPECT_EQ(machine_.toneLog(), (Log{{32, 100, 100}, {132, 200, 100}, {232, 300, 100}}));
  frame(2);  // frame 2 is tick 64, but the clock does not run back
  queue({{400, 5}});
  EXPECT_EQ(machine_.toneLog().back(), (Sounded{332, 400, 5}));
}

TEST_F(HeadlessToneClock, SilenceDropsTheSoundingEntry) {
  frame(1);
  queue({{440, 1000}});
  frame(2);
  machine_.silence();
  queue({{880, 10}});
  EXPECT_EQ(machine_.toneLog().back(), (Sounded{64, 880, 10}));
}

TEST(HeadlessFrontend, SoundsTheGamesTuneFromTheFrameItWasPlayedIn) {
  HeadlessFrontend machine;
  machine.logTones(true);
  console::Console console(machine);
  for (int n = 0; n < 10; ++n)
    console.pollKey();
  console.playTune("MB O4 L32 CDEFGAB");
  for (int n = 0; n < 20; ++n)
    console.pollKey();
  const std::uint32_t pitches[] = {1047, 1175, 1319, 1397, 1568, 1760, 1976};
  Log expected;
  for (int note = 0; note < 7; ++note)
    expected.push_back({320 + 35 * note, pitches[note], 31});
  EXPECT_EQ(machine.toneLog(), expected);
}

TEST(HeadlessFrontend, RunsTheToneClockAtAnotherPace) {
  // Ten music ticks a frame.
  HeadlessFrontend machine(console::Pace::perSecond(console::kTimerHz / 2048.0 / 10.0));
  ToneQueue tones;
  LogSink sink;
  machine.connectTones(tones);
  machine.logTones(true);
  for (int n = 1; n <= 7; ++n)
    machine.pollInput(sink, n);
  tones.queue({{440, 3}});
  machine.tonesQueued();
  EXPECT_EQ(machine.toneLog(), (Log{{70, 440, 3}}));
}

TEST(HeadlessFrontend, KeepsThePresentedPageAndEndsWhenInputIsAwaited) {
  HeadlessFrontend machine(console::Pace(), console::TimeOfDay{123});
  EXPECT_EQ(machine.startTime().hundredths, 123);
  machine.setStartTime(console::TimeOfDay{456});
  EXPECT_EQ(machine.startTime().hundredths, 456);
  EXPECT_EQ(machine.page(), console::TextPage{});

  console::TextPage page;
  machine.present(page, console::CursorState{4, 9, true}, 3);
  page.at(1, 1).code = 'Z';  // the machine holds the caller's page, not a copy
  EXPECT_EQ(&machine.page(), &page);
  EXPECT_EQ(machine.cursor(), (console::CursorState{4, 9, true}));
  EXPECT_EQ(machine.border(), 3);

  LogSink sink;
  machine.pollInput(sink, 1);
  EXPECT_TRUE(sink.log.empty());
  machine.waitInput(sink, 1);
  EXPECT_EQ(sink.take(), (std::vector<std::string>{"end stop 0"}));
}

}  // namespace
}  // namespace platform
