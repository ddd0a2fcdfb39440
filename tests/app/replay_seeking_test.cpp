// SPDX-License-Identifier: GPL-2.0-or-later
// Jumps in a replay land on the page a full replay of the same file cut at that frame leaves.
#include "app/replay_seeking.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/replay_stack.h"
#include "app/session.h"
#include "platform/headless/headless_frontend.h"
#include "platform/recording/recording_reader.h"
#include "platform/shared/screen_dump.h"
#include "tests/support/game_over_frames.h"
#include "tests/support/generated_recording.h"
#include "tests/support/jumping_frontend.h"

namespace {

using app::SeekPosition;
using Kind = SeekPosition::Kind;

// The recording with every line of a frame beyond `frame` left out, ending there.
std::string cutAt(const std::string& text, std::int64_t frame) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    const std::size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    // The old end line always goes, since a new one is appended below; two of them would give the
    // recording two ends.
    if (name == "end") continue;
    if (name == "key" || name == "stick" || name == "button" || name == "check") {
      // Records of `frame` itself stay. Cut at 3000, "key 3000 q" is kept, "key 3001 q" is dropped
      // and the text closes with "end 3000". Header lines match none of these names and pass
      // through.
      if (std::stoll(line.substr(space + 1)) > frame) continue;
    }
    out += line + "\n";
  }
  return out + "end " + std::to_string(frame) + "\n";
}

// The expected page: a run with no seek control, so it plays from the start to the end line
// without a jump. The status check is an EXPECT because ASSERT cannot be used in a function that
// returns a value.
std::string fullReplayDump(const std::string& text) {
  platform::HeadlessFrontend frontend;
  app::Session session;
  session.replay = platform::RecordingReader::fromText(text);
  session.watching = app::makeReplayStack;
  const app::SessionResult result = app::runSession(frontend, std::move(session));
  EXPECT_EQ(result.status, 0) << result.message;
  return platform::screenDump(result.page, result.cursor);
}

using slivo_test::JumpingFrontend;

struct Jump {
  const char* what;
  SeekPosition to;
};

TEST(ReplaySeekingTest, EveryJumpLandsOnThePageOfTheRecordingCutThere) {
  const std::string text = slivo_test::generatedRecording(30000, 7, false);
  // The frames of the game overs, from a full replay.
  const std::vector<std::int64_t> gameOvers = slivo_test::gameOverFrames(text);
  // The table below indexes up to gameOvers[10], and game over 20 is looked up as gameOvers[19].
  ASSERT_GT(gameOvers.size(), 20u);

  // All jumps run in this order in one session, so an entry may rely on the one before it: "the
  // frame shown" repeats the time just landed on.
  const std::vector<Jump> jumps = {
      {"forward, beyond what was played", {Kind::kFrame, 20000}},
      {"back, a long way", {Kind::kFrame, 3000}},
      {"back to frame 0, the question answered", {Kind::kFrame, 0}},
      {"forward across game overs", {Kind::kFrame, gameOvers[10] + 3}},
      {"to a game over", {Kind::kGameOver, 5}},
      {"to a later game over", {Kind::kGameOver, 20}},
      {"back into a game-over wait", {Kind::kFrame, gameOvers[2] + 1}},
      {"to the frame just before", {Kind::kFrame, gameOvers[2]}},
      {"a time", {Kind::kTime, 61'500}},
      {"the frame shown", {Kind::kTime, 61'500}},
      {"a kept state's own frame", {Kind::kFrame, 4096}},
      {"one past it", {Kind::kFrame, 4097}},
      {"past the end, refused", {Kind::kFrame, 30001}},
  };
  std::vector<SeekPosition> positions;
  for (const Jump& jump : jumps)
    positions.push_back(jump.to);

  app::SeekControl control;
  JumpingFrontend frontend(control, positions, 25000);
  app::Session session;
  session.replay = platform::RecordingReader::fromText(text);
  session.watching = app::makeReplayStack;
  // The frontend and the session share this one control, which must outlive the run: its end frame
  // is read afterwards.
  session.seeking = &control;
  const app::SessionResult result = app::runSession(frontend, std::move(session));
  EXPECT_EQ(result.status, 0) << result.message;
  // A refused jump leaves a landing too, so landings[i] belongs to jumps[i]; the loop relies on
  // equal sizes.
  ASSERT_EQ(frontend.landings.size(), jumps.size());

  const console::Pace pace;
  for (std::size_t i = 0; i < jumps.size(); ++i) {
    SCOPED_TRACE(jumps[i].what);
    const SeekPosition& to = jumps[i].to;
    std::int64_t frame = to.value;
    if (to.kind == Kind::kTime) frame = app::frameAtTime(to.value, pace);
    // Game overs count from 1, the vector from 0: game over 5 is gameOvers[4].
    if (to.kind == Kind::kGameOver) frame = gameOvers[static_cast<std::size_t>(to.value - 1)];
    const bool refused = frame > 30000;
    if (refused) {
      // A refused jump stays on the frame it was asked at and says why in its note. There is no
      // cut recording to compare it with.
      EXPECT_EQ(frontend.landings[i].frame, frontend.landings[i].askedAt);
      EXPECT_NE(frontend.landings[i].note, "");
      EXPECT_EQ(control.endFrame(), 30000);
      continue;
    }
    EXPECT_EQ(frontend.landings[i].frame, frame);
    EXPECT_EQ(frontend.landings[i].note, "");
    EXPECT_EQ(frontend.landings[i].dump, fullReplayDump(cutAt(text, frame)));
  }
}
}  // namespace
