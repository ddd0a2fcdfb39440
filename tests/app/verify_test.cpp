// SPDX-License-Identifier: GPL-2.0-or-later
// Verifying a recording: its games and scores as the run played them, and every check line held or
// the first that did not.
#include "app/verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/headless/headless_frontend.h"
#include "platform/recording/recording_reader.h"
#include "tests/support/generated_recording.h"

namespace app {
namespace {

// Readers of `text`, one for each pass the verification makes.
std::function<std::unique_ptr<platform::RecordingReader>()> parsed(const std::string& text) {
  return [text] { return platform::RecordingReader::fromText(text); };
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
  session.record = &out;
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

  const Verification v = verifyRecording(parsed(run.text));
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
  quitting += "check 2000 0123456789ABCDEF\nend 2000\n";
  const std::vector<Case> cases = {
      {"a hash off by one bit", flipped, second.substr(6, second.find(' ', 6) - 6)},
      {"a check the run never reached", quitting, "2000"},
  };
  for (const Case& c : cases) {
    const Verification v = verifyRecording(parsed(c.recording));
    EXPECT_EQ(v.status, 3) << c.name;
    EXPECT_TRUE(v.report.ends_with("\ncheck at frame " + c.frame + " did not hold\n"))
        << c.name << ":\n"
        << v.report;
  }
}

TEST(VerifyTest, ARunWithoutAGameHasNoHighScore) {
  const Verification v =
      verifyRecording(parsed("slivo-recording 1\nclock 10:00:00.00\nkey 0 N\nkey 0 \\r\nend 3\n"));
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.report, "highest score 0\nframes 3\nchecks: all 0 held\n");
}

}  // namespace
}  // namespace app
