// SPDX-License-Identifier: GPL-2.0-or-later
// Verifying a recording: its games and scores as the run played them, and every check line held or
// the first that did not.
#include "app/verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/replay_stack.h"
#include "app/session.h"
#include "platform/headless/headless_frontend.h"
#include "platform/recording/recording_reader.h"
#include "platform/recording/recording_writer.h"
#include "tests/support/generated_recording.h"

namespace app {
namespace {

// What verifying `text` printed and returned.
struct Report {
  int status = 0;
  std::string report;  // stdout, as written line by line
  std::string message;
  std::string warning;
  int writes = 0;
};

// `failAt`: the write of that number (from 1) fails, as on a full disk or a closed pipe.
Report verified(const std::string& text, int failAt = 0) {
  Report r;
  const Verification v = verifyRecording(
      platform::RecordingReader::fromText(text),
      [&r, failAt](std::string_view line) {
        if (++r.writes == failAt) return false;
        r.report += line;
        return true;
      },
      [] { return std::string("slivo: cannot write the output: test"); });
  r.status = v.status;
  r.message = v.message;
  r.warning = v.warning;
  return r;
}

// A run replayed through the recorder: the recording with its check lines, and what the run's own
// game overs said.
struct Recorded {
  std::string text;
  std::string games;  // "game N: P passes, score S" lines
  std::int32_t highest = 0;
  std::int64_t frames = 0;
};

Recorded record(const std::string& script) {
  auto reader = platform::RecordingReader::fromText(script);
  EXPECT_TRUE(reader->readHeader());
  platform::HeadlessFrontend headless(reader->pace());
  std::ostringstream out;
  Recorded recorded;
  Session session;
  session.replay = std::move(reader);
  session.watching = app::makeReplayStack;
  platform::StreamLineSink lines(out);
  session.record = &lines;
  session.onGameOver = [&](const GameOver& over, const game::GameState&) {
    recorded.games += "game " + std::to_string(over.number) + ": " + std::to_string(over.passes) +
                      " passes, score " + std::to_string(over.score) + "\n";
    recorded.highest = std::max(recorded.highest, over.score);
  };
  recorded.frames = runSession(headless, std::move(session)).frames;
  recorded.text = out.str();
  return recorded;
}

// The check lines of a recording, in order.
std::vector<std::string> checkLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("check ")) lines.push_back(line);
  }
  return lines;
}

TEST(VerifyTest, ReportsEveryGameAndTheChecksThatHeld) {
  const Recorded run = record(slivo_test::generatedRecording(4000, 11, false));
  const std::size_t checks = checkLines(run.text).size();
  ASSERT_GE(checks, 3u);  // one a game over and one at the end
  ASSERT_GE(std::count(run.games.begin(), run.games.end(), '\n'), 2);

  const Report v = verified(run.text);
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.report, run.games + "highest score " + std::to_string(run.highest) + "\nframes " +
                          std::to_string(run.frames) + "\nchecks: all " + std::to_string(checks) +
                          " held\n");
}

TEST(VerifyTest, NamesTheFirstCheckThatDidNotHold) {
  const Recorded run = record(slivo_test::generatedRecording(4000, 11, false));
  const std::vector<std::string> checks = checkLines(run.text);
  ASSERT_GE(checks.size(), 3u);

  struct Case {
    const char* name;
    std::string recording;
    std::string frame;  // of the check that must be named
  };
  // The second check line with its hash off by one bit.
  const std::string second = checks[1];
  std::string flipped = run.text;
  const auto at = flipped.find(second + "\n") + second.size() - 1;
  flipped[at] = flipped[at] == '0' ? '1' : '0';
  // Q at the first game over (frame 100) ends the run long before the check of frame 2000.
  std::string quitting = "slivo-recording 1\nclock 12:15:21.00\nkey 0 N\nkey 0 \\r\n";
  for (int frame = 50; frame <= 2000; frame += 50)
    quitting += "key " + std::to_string(frame) + " q\n";
  // The first of several checks past the end is named, whatever frames follow it.
  std::string twoBeyond = "slivo-recording 1\nclock 12:15:21.00\nkey 0 N\nkey 0 \\r\n";
  for (int frame = 50; frame <= 1000; frame += 50)
    twoBeyond += "key " + std::to_string(frame) + " q\n";
  twoBeyond += "check 1500 0123456789ABCDEF\ncheck 1500 0123456789ABCDEF\n";
  twoBeyond += "check 1800 0123456789ABCDEF\ncheck 2000 0123456789ABCDEF\nend 2000\n";
  quitting += "check 2000 0123456789ABCDEF\nend 2000\n";
  const std::vector<Case> cases = {
      {"a hash off by one bit", flipped, second.substr(6, second.find(' ', 6) - 6)},
      {"a check the run never reached", quitting, "2000"},
      {"the first of the checks the run never reached", twoBeyond, "1500"},
  };
  for (const Case& c : cases) {
    const Report v = verified(c.recording);
    EXPECT_EQ(v.status, 3) << c.name;
    EXPECT_TRUE(v.report.ends_with("\ncheck at frame " + c.frame + " did not hold\n"))
        << c.name << ":\n"
        << v.report;
  }
}

TEST(VerifyTest, ARunWithoutAGameHasNoHighScore) {
  const Report v = verified("slivo-recording 1\nclock 10:00:00.00\nkey 0 N\nkey 0 \\r\nend 3\n");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.report, "highest score 0\nframes 3\nchecks: all 0 held\n");
}

// Game lines go out as the games end: a fault found later keeps them, and the last lines, which
// would claim a whole file, are not written.
TEST(VerifyTest, AFaultFoundLateKeepsTheGamesToldAndTellsNoTotal) {
  const Recorded run = record(slivo_test::generatedRecording(4000, 11, false));
  ASSERT_FALSE(run.games.empty());
  const Report v = verified(run.text + "jump 5\n");
  EXPECT_EQ(v.status, 2);
  EXPECT_EQ(v.report, run.games);
  EXPECT_NE(v.message.find(": unknown record 'jump'"), std::string::npos) << v.message;
}

TEST(VerifyTest, AFailedWriteStopsTheRunWithItsMessage) {
  const Recorded run = record(slivo_test::generatedRecording(4000, 11, false));
  ASSERT_GE(std::count(run.games.begin(), run.games.end(), '\n'), 2);
  for (const int failAt : {1, 2}) {
    SCOPED_TRACE(failAt);
    const Report v = verified(run.text, failAt);
    EXPECT_EQ(v.status, 2);
    EXPECT_EQ(v.message, "slivo: cannot write the output: test");
    EXPECT_EQ(v.writes, failAt);  // nothing more is tried
  }
}

// Half a line after the end line, as after any other: left out, and said.
TEST(VerifyTest, WarnsOfACutLastLineAfterTheEnd) {
  const std::string head = "slivo-recording 1\nclock 10:00:00.00\nkey 0 N\nkey 0 \\r\nend 3\n";
  for (const std::string& cut :
       {std::string("garbage"), std::string("key 700 F"), std::string(1, '\0')}) {
    SCOPED_TRACE(cut);
    const Report v = verified(head + cut);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.report, "highest score 0\nframes 3\nchecks: all 0 held\n");
    EXPECT_EQ(v.warning,
              "slivo: line 6: the last line has no newline, so it was left out (the recording "
              "was cut short)");
  }
}

}  // namespace
}  // namespace app
