// SPDX-License-Identifier: GPL-2.0-or-later
// The scout: what the viewer sees is the same however far it got, and once it has passed a place
// a jump there no longer plays its way from the viewer's frame.
#include "app/replay_scout.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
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

constexpr std::int64_t kFrames = 30000;

using slivo_test::gameOverFrames;
using slivo_test::JumpingFrontend;

// `text` with `line` put in before the first record of a frame past `frame`.
std::string withLineAfter(const std::string& text, std::int64_t frame, const std::string& line) {
  std::istringstream in(text);
  std::string out;
  bool put = false;
  for (std::string l; std::getline(in, l);) {
    const std::size_t space = l.find(' ');
    const std::string name = l.substr(0, space);
    if (!put && (name == "key" || name == "end") && std::stoll(l.substr(space + 1)) > frame) {
      out += line + "\n";
      put = true;
    }
    out += l + "\n";
  }
  return out;
}

// The recording up to the key of `frame`, then Q there: the run ends by itself, long before the
// end line.
std::string quitAt(const std::string& text, std::int64_t frame) {
  std::istringstream in(text);
  std::string out;
  for (std::string l; std::getline(in, l);) {
    const std::size_t space = l.find(' ');
    const std::string name = l.substr(0, space);
    if ((name == "key" || name == "end") && std::stoll(l.substr(space + 1)) >= frame) break;
    out += l + "\n";
  }
  const std::string f = std::to_string(frame);
  return out + "key " + f + " Q\nend " + std::to_string(frame + 500) + "\n";
}

struct Watched {
  std::vector<JumpingFrontend::Landing> landings;
  std::vector<int> looks;
  int status = 0;
  std::string message;
  std::int64_t frames = 0;
  int games = 0;
  std::string dump;
  bool scoutMade = false;
  bool scoutDone = false;  // once played by hand before the first jump
};

// How far the scout gets: made or not, what it plays at each frame wait, and how much it has
// played by hand before the first jump (-1: nothing).
struct Progress {
  const char* what;
  std::optional<app::ScoutSetup> budget;
  std::int64_t beforeTheJumps = -1;
};

Watched replay(const std::string& text, const std::vector<SeekPosition>& jumps, const Progress& p) {
  app::SeekControl control;
  JumpingFrontend frontend(control, jumps, 100);
  app::Session session;
  session.replay = platform::RecordingReader::fromText(text);
  session.watching = app::makeReplayStack;
  session.seeking = &control;
  app::ReplayScout* scout = nullptr;
  Watched run;
  if (p.budget) {
    session.scout = app::makeScoutingWaits;
    session.scoutSetup = *p.budget;
    session.scoutSetup.made = [&](app::ReplayScout& made) {
      scout = &made;
      run.scoutMade = true;
    };
  }
  frontend.beforeTheJumps = [&] {
    if (scout == nullptr || p.beforeTheJumps < 0) return;
    scout->play(p.beforeTheJumps);
    run.scoutDone = scout->done();
  };
  const app::SessionResult result = app::runSession(frontend, std::move(session));
  run.landings = frontend.landings;
  run.looks = frontend.looks;
  run.status = result.status;
  run.message = result.message;
  run.frames = result.frames;
  run.games = result.games;
  run.dump = platform::screenDump(result.page, result.cursor);
  return run;
}

TEST(ReplayScoutTest, WhatTheViewerSeesIsTheSameHoweverFarTheScoutGot) {
  const std::string plain = slivo_test::generatedRecording(kFrames, 7, false);
  const std::vector<std::int64_t> overs = gameOverFrames(plain);
  ASSERT_GT(overs.size(), 20u);
  struct Recording {
    const char* what;
    std::string text;
  };
  const std::vector<Recording> recordings = {
      {"played to its end line", plain},
      {"a malformed line at frame 20000", withLineAfter(plain, 20000, "key 20001 what?")},
      {"a check that disagrees at frame 15000",
       withLineAfter(plain, 15000, "check 15001 0123456789ABCDEF")},
      {"Q at the tenth game over", quitAt(plain, overs[9] + 5)},
  };
  const std::vector<SeekPosition> jumps = {
      {Kind::kFrame, 12000},  // forward, never played
      {Kind::kFrame, 3000},
      {Kind::kFrame, 0},
      {Kind::kGameOver, 5},
      {Kind::kGameOver, 8},
      {Kind::kFrame, overs[2] + 1},  // into a game-over wait
      {Kind::kTime, 61'500},
      {Kind::kFrame, 29000},  // past a fault, if any
      {Kind::kFrame, 100},
      {Kind::kFrame, kFrames + 1},  // past the end
      {Kind::kEnd, 0},
  };
  const std::vector<Progress> progress = {
      {"made, never played", app::ScoutSetup{0, 0, {}}},
      {"300 frames at each wait", app::ScoutSetup{300, 0, {}}},
      {"half way before the first jump", app::ScoutSetup{0, 0, {}}, 15000},
      {"done before the first jump", app::ScoutSetup{0, 0, {}}, kFrames * 2},
      {"done before, and on at each wait", app::ScoutSetup{}, kFrames * 2},
  };
  for (const Recording& recording : recordings) {
    SCOPED_TRACE(recording.what);
    const Watched alone = replay(recording.text, jumps, {"no scout", std::nullopt});
    EXPECT_FALSE(alone.scoutMade);
    EXPECT_GE(alone.landings.size(), 7u);
    for (const Progress& p : progress) {
      SCOPED_TRACE(p.what);
      const Watched run = replay(recording.text, jumps, p);
      EXPECT_TRUE(run.scoutMade);
      if (p.beforeTheJumps > kFrames) {
        EXPECT_TRUE(run.scoutDone);
      }
      EXPECT_EQ(run.landings, alone.landings);
      EXPECT_EQ(run.status, alone.status);
      EXPECT_EQ(run.message, alone.message);
      EXPECT_EQ(run.frames, alone.frames);
      EXPECT_EQ(run.games, alone.games);
      EXPECT_EQ(run.dump, alone.dump);
    }
  }
}

TEST(ReplayScoutTest, AJumpIntoWhatTheScoutPassedStartsFromAStateKeptThere) {
  const std::string text = slivo_test::generatedRecording(kFrames, 7, false);
  const std::vector<SeekPosition> jumps = {{Kind::kFrame, 29000}, {Kind::kFrame, 20000}};
  // Without the scout the first jump plays 28,900 frames unseen; after it, a few hundred.
  const Watched alone = replay(text, jumps, {"no scout", std::nullopt});
  ASSERT_EQ(alone.looks.size(), 2u);
  EXPECT_GE(alone.looks[0], 7);
  const Watched scouted = replay(text, jumps, {"done", app::ScoutSetup{0, 0, {}}, kFrames * 2});
  ASSERT_EQ(scouted.looks.size(), 2u);
  EXPECT_EQ(scouted.looks[0], 0);
  EXPECT_EQ(scouted.looks[1], 0);
  // Not yet as far: the jump plays on from the furthest state the scout handed over.
  const Watched halfWay = replay(text, jumps, {"half way", app::ScoutSetup{0, 0, {}}, 20000});
  ASSERT_EQ(halfWay.looks.size(), 2u);
  EXPECT_LE(halfWay.looks[0], 3);
  EXPECT_EQ(halfWay.looks[1], 0);
}

// A ByteSource that cannot be read again, as a pipe.
class PipeSource final : public platform::ByteSource {
 public:
  explicit PipeSource(std::string text) : text_(std::move(text)) {}
  std::ptrdiff_t read(char* block, std::size_t size) override {
    const std::size_t count = std::min(size, text_.size() - at_);
    text_.copy(block, count, at_);
    at_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

TEST(ReplayScoutTest, NoScoutWithoutTheSeekingOrARecordingThatCanBeReadAgain) {
  const std::string text = slivo_test::generatedRecording(2000, 3, false);
  struct Case {
    const char* what;
    bool pipe;
    bool seeking;
  };
  for (const Case& c : {Case{"a headless replay", false, false}, Case{"a pipe", true, true}}) {
    SCOPED_TRACE(c.what);
    platform::HeadlessFrontend frontend;
    app::SeekControl control;
    app::Session session;
    if (c.pipe) {
      session.replay =
          std::make_unique<platform::RecordingReader>(std::make_unique<PipeSource>(text), "a pipe");
    } else {
      session.replay = platform::RecordingReader::fromText(text);
    }
    session.watching = app::makeReplayStack;
    if (c.seeking) session.seeking = &control;
    bool made = false;
    session.scout = app::makeScoutingWaits;
    session.scoutSetup.made = [&made](app::ReplayScout&) { made = true; };
    const app::SessionResult result = app::runSession(frontend, std::move(session));
    EXPECT_EQ(result.status, 0) << result.message;
    EXPECT_FALSE(made);
  }
}

}  // namespace
