// SPDX-License-Identifier: GPL-2.0-or-later
// The viewer's keys in a replay: every page shown is the one a full replay shows at the frame the
// status names, a pause holds the frame and the clock, and the run ends as the keys say.
#include "app/replay_controls.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/session.h"
#include "console/scan_codes.h"
#include "platform/recording/page_hash.h"
#include "platform/recording/recording_reader.h"
#include "tests/support/generated_recording.h"
#include "tests/support/scripted_machine.h"

namespace {

namespace scan = console::scan;

const std::string& recording() {
  static const std::string text = slivo_test::generatedRecording(6000, 11, false);
  return text;
}

// A full replay: the page of every frame, the game overs' frames, the frames played.
struct Full {
  std::map<std::int64_t, std::uint64_t> pages;
  std::vector<std::int64_t> gameOvers;
  std::int64_t frames = 0;
  std::uint64_t lastPage = 0;
};

const Full& full() {
  static const Full result = [] {
    Full f;
    slivo_test::ScriptedMachine machine;
    machine.onPoll = [&](std::int64_t frame) {
      f.pages[frame - 1] = platform::pageHash(machine.lastPage);
    };
    app::Session session;
    session.replay = platform::RecordingReader::fromText(recording());
    session.onGameOver = [&](const app::GameOver& over, const game::GameState&) {
      f.gameOvers.push_back(over.frame);
    };
    const app::SessionResult run = app::runSession(machine, std::move(session));
    EXPECT_EQ(run.status, 0) << run.message;
    f.frames = run.frames;
    f.lastPage = platform::pageHash(run.page);
    return f;
  }();
  return result;
}

// What each control reading saw: the frame it was for, the frame shown, its page, the status.
struct Seen {
  std::int64_t frame = 0;
  std::int64_t shown = -1;
  std::uint64_t page = 0;
  std::string status;
};

struct Controlled {
  app::SessionResult result;
  std::vector<Seen> polls;  // polls[n - 1]: the n-th
};

Controlled play(const std::vector<std::pair<int, std::string>>& keys,
                std::optional<app::SeekPosition> at = std::nullopt) {
  Controlled out;
  slivo_test::ScriptedMachine machine;
  app::SeekControl control;
  platform::NoteLine status;
  for (const auto& [poll, key] : keys)
    machine.keyAtPoll(poll, key);
  machine.onPoll = [&](std::int64_t frame) {
    out.polls.push_back({frame, control.shownFrame().value_or(-1),
                         platform::pageHash(machine.lastPage), status.text()});
  };
  app::Session session;
  session.replay = platform::RecordingReader::fromText(recording());
  session.seeking = &control;
  session.controls = app::makeReplayControls;
  session.statusLine = &status;
  session.at = at;
  out.result = app::runSession(machine, std::move(session));
  return out;
}

// Every page shown is the full replay's at the frame shown.
void expectPagesOfFullReplay(const Controlled& run) {
  for (std::size_t i = 0; i < run.polls.size(); ++i) {
    const Seen& seen = run.polls[i];
    if (seen.shown < 0) continue;
    ASSERT_EQ(seen.page, full().pages.at(seen.shown))
        << "poll " << i + 1 << ", frame " << seen.shown;
  }
}

TEST(ReplayControlsTest, APauseHoldsTheFrameAndThePageAndTheRunEndsAsAFullReplay) {
  const Controlled run = play({{300, " "}, {400, " "}});
  EXPECT_EQ(run.result.status, 0) << run.result.message;
  EXPECT_EQ(run.result.frames, full().frames);
  EXPECT_EQ(platform::pageHash(run.result.page), full().lastPage);
  ASSERT_GT(run.polls.size(), 400u);
  // Polls 300..400 read the same frame: none passed, the clock on the page stood still.
  for (int poll = 300; poll <= 400; ++poll) {
    const Seen& seen = run.polls[static_cast<std::size_t>(poll - 1)];
    EXPECT_EQ(seen.frame, run.polls[299].frame) << poll;
    EXPECT_EQ(seen.page, run.polls[299].page) << poll;
  }
  EXPECT_NE(run.polls[349].status.find("paused"), std::string::npos) << run.polls[349].status;
  EXPECT_EQ(run.polls[400].frame, run.polls[299].frame + 1);
  expectPagesOfFullReplay(run);
}

TEST(ReplayControlsTest, StepsGoOneFrameEachWayAndPause) {
  const Controlled run = play({{300, "."}, {310, "."}, {320, ","}, {330, ","}, {340, "q"}});
  EXPECT_EQ(run.result.status, 0) << run.result.message;
  EXPECT_LT(run.result.frames, full().frames);  // Q ended it
  const auto shownAt = [&](int poll) {
    return run.polls[static_cast<std::size_t>(poll - 1)].shown;
  };
  const std::int64_t start = shownAt(300);
  EXPECT_EQ(shownAt(305), start + 1);
  EXPECT_EQ(shownAt(309), start + 1);
  EXPECT_EQ(shownAt(315), start + 2);
  EXPECT_EQ(shownAt(325), start + 1);
  EXPECT_EQ(shownAt(335), start);
  EXPECT_EQ(run.polls.size(), 340u);
  expectPagesOfFullReplay(run);
}

TEST(ReplayControlsTest, JumpsLandWhereTheKeysSayAndKeepThePause) {
  const Full& f = full();
  ASSERT_GE(f.gameOvers.size(), 2u);
  const auto fiveSeconds = static_cast<std::int64_t>(std::llround(5 * 1193180.0 / 65536.0));
  struct Case {
    std::string key;
    std::int64_t lands;       // -1: stays where it was
    const char* status = "";  // part of the status line after it
  };
  const std::vector<Case> cases = {
      {scan::keyText(scan::kHome), 0},
      {",", -1, "at frame 0"},
      {scan::keyText(scan::kPageDown), f.gameOvers[0]},
      {scan::keyText(scan::kPageUp), -1, "no game over before"},
      {scan::keyText(scan::kPageDown), f.gameOvers[1]},
      {scan::keyText(scan::kPageUp), f.gameOvers[0]},
      {scan::keyText(scan::kRight), f.gameOvers[0] + fiveSeconds},
      {">", f.gameOvers[0] + 2 * fiveSeconds},
      {scan::keyText(scan::kLeft), f.gameOvers[0] + fiveSeconds},
      {"5", -1, "not known yet"},
      {scan::keyText(scan::kEnd), f.frames},
  };
  std::vector<std::pair<int, std::string>> keys = {{20, " "}};
  for (std::size_t i = 0; i < cases.size(); ++i)
    keys.emplace_back(static_cast<int>(40 + 20 * i), cases[i].key);
  keys.emplace_back(static_cast<int>(40 + 20 * cases.size()), "\x1b");
  const Controlled run = play(keys);
  EXPECT_EQ(run.result.status, 0) << run.result.message;
  ASSERT_EQ(run.polls.size(), 40 + 20 * cases.size());
  std::int64_t before = run.polls[30].shown;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Seen& after = run.polls[40 + 20 * i + 10 - 1];
    const std::int64_t expected = cases[i].lands < 0 ? before : cases[i].lands;
    EXPECT_EQ(after.shown, expected) << "case " << i;
    EXPECT_NE(after.status.find("paused"), std::string::npos) << after.status;
    EXPECT_NE(after.status.find(cases[i].status), std::string::npos) << after.status;
    before = after.shown;
  }
  expectPagesOfFullReplay(run);
}

TEST(ReplayControlsTest, AStartPositionStartsPausedThereAndANextGameOverPastTheLastStays) {
  const Full& f = full();
  const auto last = static_cast<std::int64_t>(f.gameOvers.size());
  const Controlled run = play({{10, scan::keyText(scan::kPageDown)}, {30, "5"}, {50, "q"}},
                              app::SeekPosition{app::SeekPosition::Kind::kGameOver, last});
  EXPECT_EQ(run.result.status, 0) << run.result.message;
  ASSERT_EQ(run.polls.size(), 50u);
  EXPECT_EQ(run.polls[5].shown, f.gameOvers.back());
  EXPECT_EQ(run.polls[25].shown, f.gameOvers.back());
  EXPECT_NE(run.polls[25].status.find("the replay ends at frame " + std::to_string(f.frames)),
            std::string::npos)
      << run.polls[25].status;
  // The refusal met the end: a digit has a last frame to go by.
  EXPECT_EQ(run.polls[45].shown, f.frames * 5 / 10);
  expectPagesOfFullReplay(run);
}

TEST(ReplayControlsTest, TheSpeedChangesTheWaitsAFrameWithinItsBounds) {
  struct Case {
    std::vector<std::string> keys;
    double waitsPerFrame;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {{}, 1, "1x"},
      {{"+"}, 0.5, "2x"},
      {{"+", "+", "+", "+", "+", "+", "+", "+", "+", "+"}, 1.0 / 256, "256x"},
      {{"-", "-"}, 4, "1/4x"},
      {{"-", "-", "-", "-", "-", "-"}, 16, "1/16x"},
      {{"-", "+", "+", "="}, 1, "1x"},
  };
  for (const Case& c : cases) {
    slivo_test::ScriptedMachine machine;
    app::SeekControl control;
    app::ReplayControls::Setup setup;
    setup.recorded = console::Pace{};
    setup.shown = console::Pace{};
    app::ReplayControls controls(machine, control, setup);
    for (std::size_t i = 0; i < c.keys.size(); ++i)
      machine.keyAtPoll(static_cast<int>(i + 1), c.keys[i]);
    struct Sink final : console::InputSink {
      void keyTyped(std::string_view) override {}
      void stickMoved(const console::StickCounts&) override {}
      void buttonChanged(int, bool) override {}
      void endRequested(console::EndKind, int, std::string) override {}
    } sink;
    for (std::size_t i = 0; i < c.keys.size(); ++i)
      controls.pollInput(sink, static_cast<std::int64_t>(i + 1));
    const int waitsBefore = machine.frameWaits;
    for (int frame = 0; frame < 512; ++frame) {
      controls.waitFrame();
      controls.pollInput(sink, 100 + frame);
    }
    EXPECT_EQ(machine.frameWaits - waitsBefore, static_cast<int>(512 * c.waitsPerFrame)) << c.shown;
    EXPECT_NE(controls.statusText().find(std::string("  ") + c.shown), std::string::npos)
        << controls.statusText();
  }
}

TEST(ReplayControlsTest, PausedOnTheLastFrameAJumpIsMadeRatherThanTheEnd) {
  const Full& f = full();
  const auto fiveSeconds = static_cast<std::int64_t>(std::llround(5 * 1193180.0 / 65536.0));
  struct Case {
    std::string key;  // typed once End has shown the last frame
    std::int64_t lands;
  };
  const std::vector<Case> cases = {
      {scan::keyText(scan::kHome), 0},
      {"5", f.frames * 5 / 10},
      {scan::keyText(scan::kLeft), f.frames - fiveSeconds},
      {",", f.frames - 1},
  };
  std::vector<std::pair<int, std::string>> keys = {{20, " "}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    keys.emplace_back(static_cast<int>(40 + 40 * i), scan::keyText(scan::kEnd));
    keys.emplace_back(static_cast<int>(60 + 40 * i), cases[i].key);
  }
  keys.emplace_back(static_cast<int>(40 + 40 * cases.size()), "q");
  const Controlled run = play(keys);
  EXPECT_EQ(run.result.status, 0) << run.result.message;
  ASSERT_EQ(run.polls.size(), 40 + 40 * cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(run.polls[40 + 40 * i + 10 - 1].shown, f.frames) << "case " << i;
    EXPECT_EQ(run.polls[60 + 40 * i + 10 - 1].shown, cases[i].lands) << "case " << i;
  }
  expectPagesOfFullReplay(run);
}

}  // namespace
