// SPDX-License-Identifier: GPL-2.0-or-later
// The replay machine: what it delivers when, its check lines and its end, and what it lets through
// from the machine under it.
#include "platform/replay/replay_machine.h"
#include "platform/recording/recording_reader.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_frontend.h"
#include "platform/recording/page_hash.h"
#include "tests/support/log_sink.h"
#include "tests/support/recorded_events.h"

namespace platform {
namespace {

using slivo_test::LogSink;
using slivo_test::ScriptedMachine;
using Log = std::vector<std::string>;

// Builds a reader from the recording's text and reads past its header, so a bad header is reported
// here with the reader's own error text. It uses EXPECT_TRUE because gtest's fatal ASSERT_TRUE
// returns without a value and so does not compile in a function that returns one.
std::unique_ptr<RecordingReader> parse(const std::string& text) {
  auto reader = RecordingReader::fromText(text);
  EXPECT_TRUE(reader->readHeader()) << reader->error().text();
  return reader;
}

// Computed through pageHash, not written out as digits, so a check line built with it matches a
// default page whatever the hash function yields.
const std::string kBlankHash = hashText(pageHash(console::TextPage{}));

// gtest makes a new fixture for each test, so each starts with an empty log and a page that
// matches kBlankHash. The tests pass the frame numbers themselves: frame 0 for the waits, then
// polls counting up from 1.
class ReplayMachineTest : public ::testing::Test {
 protected:
  HeadlessFrontend headless_;
  LogSink sink_;
  console::TextPage page_;
};

TEST_F(ReplayMachineTest, DeliversFrameZeroKeysOneAWaitThenFrameByFrame) {
  ReplayMachine replay(headless_, parse("slivo-recording 1\n"
                                        "clock 10:07:45.20\n"
                                        "key 0 N\n"
                                        "stick 0 1 2 3 4\n"
                                        "key 0 \\r\n"
                                        "key 0 x\n"
                                        "button 0 3 1\n"
                                        "key 2 H\n"
                                        "button 2 2 1\n"
                                        "check 3 " +
                                        kBlankHash +
                                        "\n"
                                        "end 4\n"));
  // 10:07:45.20 in hundredths: 3600000 for the hours, 42000 for the minutes, 4500 for the seconds
  // and 20.
  EXPECT_EQ(replay.startTime().hundredths, 3646520);
  replay.present(page_, {}, 0);

  replay.waitInput(sink_, 0);
  EXPECT_EQ(sink_.take(), (Log{"key N"}));
  // A wait delivers up to and including one key. The stick line stands before the second key, so
  // both arrive in this one call.
  replay.waitInput(sink_, 0);
  EXPECT_EQ(sink_.take(), (Log{"stick 1 2 3 4", "key \\x0D"}));
  // The line editor is done: what it left of frame 0 comes first at frame 1.
  replay.pollInput(sink_, 1);
  EXPECT_EQ(sink_.take(), (Log{"key x", "button 3 1"}));
  replay.pollInput(sink_, 2);
  EXPECT_EQ(sink_.take(), (Log{"key H", "button 2 1"}));
  replay.pollInput(sink_, 3);
  replay.pollInput(sink_, 4);  // check 3 matches the blank page
  EXPECT_EQ(sink_.take(), Log{});
  replay.pollInput(sink_, 5);  // frames 1..4 played
  EXPECT_EQ(sink_.take(), (Log{"end stop 0"}));
}

TEST_F(ReplayMachineTest, WaitingWithNothingLeftAsksForTheEnd) {
  ReplayMachine replay(headless_,
                       parse("slivo-recording 1\nclock 00:00:00.00\nkey 0 Y\nkey 3 H\nend 9\n"));
  replay.waitInput(sink_, 0);
  // Key 3 belongs to a later frame, so a wait at frame 0 may not take it. With no frame 0 key
  // left, the wait asks for the end.
  replay.waitInput(sink_, 0);
  EXPECT_EQ(sink_.take(), (Log{"key Y", "end stop 0"}));
}

TEST_F(ReplayMachineTest, ADifferentPageDivergesWithStatusThree) {
  ReplayMachine replay(headless_, parse("slivo-recording 1\nclock 00:00:00.00\n"
                                        "check 2 " +
                                        kBlankHash + "\nkey 3 H\nend 9\n"));
  // One changed cell is enough to make the page's hash differ from the recorded one.
  page_.at(5, 5).code = 'X';
  replay.present(page_, {}, 0);
  replay.pollInput(sink_, 1);
  // Still silent: check 2 is about the page as frame 2 leaves it, so it is compared at the poll of
  // frame 3.
  replay.pollInput(sink_, 2);
  EXPECT_EQ(sink_.take(), Log{});
  replay.pollInput(sink_, 3);
  // The frame's events are not delivered once it has diverged.
  EXPECT_EQ(sink_.take(), (Log{"end stop 3 slivo: replay diverged at frame 2"}));
}

TEST_F(ReplayMachineTest, WithoutAnEndLineStopsAfterTheLastLinesFrame) {
  ReplayMachine replay(headless_,
                       parse("slivo-recording 1\nclock 00:00:00.00\nkey 0 N\nkey 2 H\n"));
  // The last line is of frame 2, which then counts as the last frame played, as "end 2" would make
  // it; the poll of frame 3 asks for the end. N was never waited for, so it comes at frame 1.
  for (int frame = 1; frame <= 3; ++frame)
    replay.pollInput(sink_, frame);
  EXPECT_EQ(sink_.take(), (Log{"key N", "key H", "end stop 0"}));
}

TEST_F(ReplayMachineTest, VerifiesTheFrameTheProgramEndedAt) {
  ReplayMachine replay(headless_, parse("slivo-recording 1\nclock 00:00:00.00\ncheck 7 " +
                                        kBlankHash + "\nend 20\n"));
  // No frame has been polled: the check is found by the frame number given, and compared with the
  // page passed in. The result is returned, nullopt meaning nothing to report, and does not go
  // through a sink.
  EXPECT_EQ(replay.verifyAtEnd(7, page_), std::nullopt);
  EXPECT_EQ(replay.verifyAtEnd(6, page_), std::nullopt);  // no check there
  // Only the attribute changes, not the character, so this holds only while the hash covers
  // attributes too.
  page_.at(25, 80).attr = 0x70;
  EXPECT_EQ(replay.verifyAtEnd(7, page_), "slivo: replay diverged at frame 7");
}

TEST_F(ReplayMachineTest, AMalformedLineEndsTheReplayWithStatusTwoWhenItIsReached) {
  // Line numbers in the messages count from the header: "jump 4" is the sixth line of the text.
  ReplayMachine replay(headless_, parse("slivo-recording 1\nclock 00:00:00.00\nkey 0 N\n"
                                        "key 2 H\nkey 3 G\njump 4\nkey 5 F\n"));
  replay.present(page_, {}, 0);
  replay.pollInput(sink_, 1);
  replay.pollInput(sink_, 2);
  EXPECT_EQ(sink_.take(), (Log{"key N", "key H"}));
  // Frame 3's events are delivered; the line after them is at fault.
  replay.pollInput(sink_, 3);
  EXPECT_EQ(sink_.take(), (Log{"key G", "end stop 2 slivo: line 6: unknown record 'jump'"}));

  // Met where the recording could have ended: still a fault, not the end.
  ReplayMachine early(headless_,
                      parse("slivo-recording 1\nclock 00:00:00.00\nkey 0 N\nkey 0 \\r\nkey\n"));
  early.waitInput(sink_, 0);
  early.waitInput(sink_, 0);
  early.pollInput(sink_, 1);
  EXPECT_EQ(sink_.take(),
            (Log{"key N", "key \\x0D", "end stop 2 slivo: line 5: no frame number after key"}));
}

TEST_F(ReplayMachineTest, ChecksAreComparedWhereverTheyStandAmongTheirFramesEvents) {
  const std::string blank = kBlankHash;
  // Well formed as a hash, but it must differ from the blank page's for the diverging cases to
  // mean anything.
  const std::string other = "0123456789ABCDEF";
  struct Case {
    const char* name;
    std::string lines;
    const char* ends;
  };
  const Case cases[] = {
      {"after the frame's events", "key 2 H\ncheck 2 " + blank + "\nkey 3 G\n", "end stop 0"},
      {"before them", "check 2 " + blank + "\nkey 2 H\nkey 3 G\n", "end stop 0"},
      {"differing after the events", "key 2 H\ncheck 2 " + other + "\nkey 3 G\n",
       "end stop 3 slivo: replay diverged at frame 2"},
      {"two of a frame disagreeing", "key 2 H\ncheck 2 " + blank + "\ncheck 2 " + other + "\n",
       "end stop 3 slivo: replay diverged at frame 2"},
      {"of frame 0 behind keys the line editor left", "key 0 x\ncheck 0 " + other + "\n",
       "end stop 3 slivo: replay diverged at frame 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplayMachine replay(
        headless_, parse("slivo-recording 1\nclock 00:00:00.00\nkey 0 N\n" + c.lines + "end 5\n"));
    replay.present(page_, {}, 0);
    // Takes the "key 0 N" put before each case's lines, so that in the last case "key 0 x" is what
    // remains of frame 0, with its check behind it.
    replay.waitInput(sink_, 0);
    // rfind with position 0 gives 0 only when the last log line starts with "end", so polling goes
    // on until then. Frame 6 is the first past "end 5", the latest a case should need.
    for (int frame = 1; frame <= 6 && (sink_.log.empty() || sink_.log.back().rfind("end", 0));
         ++frame)
      replay.pollInput(sink_, frame);
    // Fatal, because back() on an empty log is undefined.
    ASSERT_FALSE(sink_.log.empty());
    EXPECT_EQ(sink_.log.back(), c.ends);
    // The cases share one sink, so each must leave it empty for the next.
    sink_.take();
  }
}

TEST_F(ReplayMachineTest, PassesOnOnlyTheInnerMachinesEndRequestsAndBreak) {
  ScriptedMachine inner;
  slivo_test::deliverAt(inner, 1,
                        {InputEvent::key(1, "q"), InputEvent::stick(1, {9, 9, 9, 9}),
                         InputEvent::buttonChange(1, 1, true)});
  slivo_test::deliverAt(inner, 2, {InputEvent::key(2, "\x03")});
  // The recording holds no events and runs to frame 9, so whatever reaches the sink in the first
  // two polls comes from the inner machine.
  ReplayMachine replay(inner, parse("slivo-recording 1\nclock 00:00:00.00\nend 9\n"));
  EXPECT_EQ(replay.startTime().hundredths, 0);
  // The time comes from the clock line, and the inner machine is not even asked.
  EXPECT_EQ(inner.startTimeCalls, 0);

  replay.present(page_, {}, 0);
  replay.waitFrame();
  replay.pollInput(sink_, 1);
  EXPECT_EQ(sink_.take(), Log{});
  // The inner machine's "\x03" key is turned into a stop request and is not logged as a key.
  replay.pollInput(sink_, 2);
  EXPECT_EQ(sink_.take(), (Log{"end stop 0"}));
  replay.silence();
  EXPECT_EQ(inner.presents, 1);
  EXPECT_EQ(inner.frameWaits, 1);
  EXPECT_EQ(inner.silenced, 1);

  // Asks to quit at every poll. It leaves out silence(), which works only because the base class
  // does not make that one pure virtual.
  class Closing final : public console::Machine {
   public:
    console::TimeOfDay startTime() override { return {}; }
    void present(const console::TextPage&, const console::CursorState&, int) override {}
    void waitFrame() override {}
    void pollInput(console::InputSink& sink, std::int64_t) override {
      sink.endRequested(console::EndKind::kQuit, 143, "");
    }
    void waitInput(console::InputSink&, std::int64_t) override {}
    void waitForTones(console::ToneSource&) override {}
  } closing;
  ReplayMachine closed(closing, parse("slivo-recording 1\nclock 00:00:00.00\nend 9\n"));
  closed.pollInput(sink_, 1);
  // The kind and the status 143 arrive unchanged, where a break gives "stop 0". Only the first
  // line is tested, not what may follow it.
  EXPECT_EQ(sink_.take().front(), "end quit 143");
}

}  // namespace
}  // namespace platform
