// SPDX-License-Identifier: GPL-2.0-or-later
// The viewer's keys in a replay: every page shown is the one a full replay shows at the frame the
// status names, a pause holds the frame and the clock, and the run ends as the keys say.
#include "app/replay_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/replay_stack.h"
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
    session.watching = app::makeReplayStack;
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
  bool scouted = false;     // a scout was made
};

// The bytes of a text as a pipe gives them: read once, never again.
class StreamOnly final : public platform::ByteSource {
 public:
  explicit StreamOnly(std::string text) : text_(std::move(text)) {}
  std::ptrdiff_t read(char* block, std::size_t size) override { return text_.read(block, size); }

 private:
  platform::TextSource text_;
};

std::unique_ptr<platform::RecordingReader> streamOf(std::string text) {
  return std::make_unique<platform::RecordingReader>(
      std::unique_ptr<platform::ByteSource>(std::make_unique<StreamOnly>(std::move(text))));
}

struct Start {
  std::optional<app::SeekPosition> at;
  bool pauseAt = true;
  std::unique_ptr<platform::RecordingReader> reader;  // default: the recording, from a text
  bool scout = false;  // one that passes the whole recording at the first frame wait
};

Controlled play(const std::vector<std::pair<int, std::string>>& keys, Start start) {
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
  session.replay =
      start.reader ? std::move(start.reader) : platform::RecordingReader::fromText(recording());
  session.watching = app::makeReplayStack;
  session.seeking = &control;
  session.controls = app::makeReplayControls;
  session.statusLine = &status;
  session.at = start.at;
  session.pauseAtSeek = start.pauseAt;
  session.knownEnd = session.replay->endLineAhead();  // as the program does
  if (start.scout) {
    session.scout = app::makeScoutingWaits;
    session.scoutSetup.made = [&out](app::ReplayScout&) { out.scouted = true; };
  }
  out.result = app::runSession(machine, std::move(session));
  return out;
}

Controlled play(const std::vector<std::pair<int, std::string>>& keys,
                std::optional<app::SeekPosition> at = std::nullopt) {
  return play(keys, Start{at, true, nullptr});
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

const auto kFiveSeconds = static_cast<std::int64_t>(std::llround(5 * 1193180.0 / 65536.0));

// A key and where the replay stands ten polls after it.
struct Landing {
  Landing(std::string k, std::int64_t l, std::string s = "")
      : key(std::move(k)), lands(l), status(std::move(s)) {}
  std::string key;
  std::int64_t lands;  // -1: stays where it was
  std::string status;  // part of the status line after it
};

// Pauses at poll 20, then `cases` a key every 20 polls, then `last`: the run, checked case by
// case, every page the full replay's.
Controlled expectLandings(const std::vector<Landing>& cases,
                          const std::string& last,
                          std::unique_ptr<platform::RecordingReader> reader = nullptr) {
  std::vector<std::pair<int, std::string>> keys = {{20, " "}};
  for (std::size_t i = 0; i < cases.size(); ++i)
    keys.emplace_back(static_cast<int>(40 + 20 * i), cases[i].key);
  keys.emplace_back(static_cast<int>(40 + 20 * cases.size()), last);
  Controlled run = play(keys, Start{std::nullopt, true, std::move(reader)});
  EXPECT_EQ(run.result.status, 0) << run.result.message;
  EXPECT_GE(run.polls.size(), 40 + 20 * cases.size());
  if (run.polls.size() < 40 + 20 * cases.size()) return run;
  std::int64_t before = run.polls[30].shown;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Seen& after = run.polls[40 + 20 * i + 10 - 1];
    const std::int64_t expected = cases[i].lands < 0 ? before : cases[i].lands;
    EXPECT_EQ(after.shown, expected) << "case " << i << ": " << after.status;
    EXPECT_NE(after.status.find("paused"), std::string::npos) << after.status;
    EXPECT_NE(after.status.find(cases[i].status), std::string::npos) << after.status;
    before = after.shown;
  }
  expectPagesOfFullReplay(run);
  return run;
}

TEST(ReplayControlsTest, JumpsLandWhereTheKeysSayAndKeepThePause) {
  const Full& f = full();
  ASSERT_GE(f.gameOvers.size(), 2u);
  const std::vector<Landing> cases = {
      {scan::keyText(scan::kHome), 0},
      {",", -1, "at frame 0"},
      {scan::keyText(scan::kPageDown), f.gameOvers[0]},
      {scan::keyText(scan::kPageUp), -1, "no game over before"},
      {scan::keyText(scan::kPageDown), f.gameOvers[1]},
      {scan::keyText(scan::kPageUp), f.gameOvers[0]},
      {scan::keyText(scan::kRight), f.gameOvers[0] + kFiveSeconds},
      {">", f.gameOvers[0] + 2 * kFiveSeconds},
      {scan::keyText(scan::kLeft), f.gameOvers[0] + kFiveSeconds},
      // The file's end line was read ahead: the digits go from the first frame on.
      {"5", f.frames * 5 / 10, "frame " + std::to_string(f.frames * 5 / 10) + "/"},
      {scan::keyText(scan::kEnd), f.frames},
  };
  const Controlled run = expectLandings(cases, "\x1b");
  EXPECT_EQ(run.polls.size(), 40 + 20 * cases.size());
}

TEST(ReplayControlsTest, AScoutAheadChangesNothingTheViewerSees) {
  // Forward into what only the scout has passed, game overs back and on from there, the end.
  const std::vector<std::pair<int, std::string>> keys = {
      {20, " "},
      {40, "8"},
      {60, scan::keyText(scan::kPageUp)},
      {80, scan::keyText(scan::kPageUp)},
      {100, scan::keyText(scan::kPageDown)},
      {120, "3"},
      {140, scan::keyText(scan::kPageDown)},
      {160, scan::keyText(scan::kEnd)},
      {180, scan::keyText(scan::kHome)},
      {200, "\x1b"},
  };
  const Controlled alone = play(keys);
  const Controlled scouted = play(keys, Start{std::nullopt, true, nullptr, true});
  EXPECT_TRUE(scouted.scouted);
  ASSERT_EQ(scouted.polls.size(), alone.polls.size());
  for (std::size_t i = 0; i < alone.polls.size(); ++i) {
    SCOPED_TRACE("poll " + std::to_string(i + 1));
    EXPECT_EQ(scouted.polls[i].frame, alone.polls[i].frame);
    EXPECT_EQ(scouted.polls[i].shown, alone.polls[i].shown);
    EXPECT_EQ(scouted.polls[i].page, alone.polls[i].page);
    EXPECT_EQ(scouted.polls[i].status, alone.polls[i].status);
  }
  EXPECT_EQ(scouted.result.status, alone.result.status);
  EXPECT_EQ(scouted.result.frames, alone.result.frames);
  expectPagesOfFullReplay(scouted);
}

TEST(ReplayControlsTest, PausedOnTheLastFrameEveryKeyMovesAndOnlyPlayingOnEndsIt) {
  const Full& f = full();
  const std::string end = scan::keyText(scan::kEnd);
  const std::vector<Landing> cases = {
      {end, f.frames, '/' + std::to_string(f.frames)},
      {",", f.frames - 1},
      {end, f.frames},
      {scan::keyText(scan::kHome), 0},
      {end, f.frames},
      {"5", f.frames * 5 / 10},
      {end, f.frames},
      {scan::keyText(scan::kLeft), f.frames - kFiveSeconds},
      {end, f.frames},
      {".", f.frames, "the last frame"},
      {">", f.frames, "the last frame"},
      {scan::keyText(scan::kRight), f.frames, "the last frame"},
      {scan::keyText(scan::kPageDown), f.frames, "the replay ends at frame"},
      {scan::keyText(scan::kPageUp), f.gameOvers.back()},
      {end, f.frames},
      {"9", f.frames * 9 / 10},
  };
  // Space at the last frame plays on: the replay ends there, as one never paused does.
  std::vector<Landing> withEnd = cases;
  withEnd.push_back({end, f.frames});
  const Controlled run = expectLandings(withEnd, " ");
  // At once: the controls read the keys once more at the last frame, and nothing more is played.
  EXPECT_LE(run.polls.size(), 40 + 20 * withEnd.size() + 1);
  EXPECT_EQ(run.result.frames, f.frames);
  EXPECT_EQ(platform::pageHash(run.result.page), f.lastPage);
}

TEST(ReplayControlsTest, FromAStreamTheDigitsWaitForTheEndAndAJumpBackPastWhatItKeepsIsRefused) {
  const Full& f = full();
  const std::string end = scan::keyText(scan::kEnd);
  // The same recording read as a pipe: no end line to read ahead, and what it keeps to go back to
  // is the last 1 MiB it read (comments count), from about 70 % of this one on at its end.
  const std::string padding = "# " + std::string(2000, 'x') + "\n";
  std::string padded;
  std::size_t lines = 0;
  for (std::size_t at = 0, next; (next = recording().find('\n', at)) != std::string::npos;
       at = next + 1) {
    padded += recording().substr(at, next + 1 - at);
    if (++lines > 3) padded += padding;
  }
  ASSERT_GT(padded.size(), std::size_t{3} << 20);
  const std::vector<Landing> cases = {
      {"5", -1, "the end is not read yet"},
      {end, f.frames, '/' + std::to_string(f.frames)},
      {"9", f.frames * 9 / 10},
      {scan::keyText(scan::kHome), -1, "cannot go back that far"},
      {"5", -1, "cannot go back that far"},
      {",", f.frames * 9 / 10 - 1},
      {end, f.frames},
      {",", f.frames - 1},
  };
  const Controlled run = expectLandings(cases, "q", streamOf(padded));
  EXPECT_EQ(run.polls.size(), 40 + 20 * cases.size());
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

TEST(ReplayControlsTest, AStartThatDoesNotPausePlaysOnFromTheStartOfItsGame) {
  std::vector<std::int64_t> starts;
  {
    slivo_test::ScriptedMachine machine;
    app::Session session;
    session.replay = platform::RecordingReader::fromText(recording());
    session.watching = app::makeReplayStack;
    session.onGameStart = [&](int number, std::int64_t frame) {
      EXPECT_EQ(number, static_cast<int>(starts.size() + 1));
      starts.push_back(frame);
    };
    app::runSession(machine, std::move(session));
  }
  ASSERT_GE(starts.size(), 3u);
  const Controlled run =
      play({{200, "q"}},
           Start{app::SeekPosition{app::SeekPosition::Kind::kFrame, starts[2]}, false, nullptr});
  EXPECT_EQ(run.result.status, 0) << run.result.message;
  const auto first = std::find_if(run.polls.begin(), run.polls.end(),
                                  [](const Seen& seen) { return seen.shown >= 0; });
  ASSERT_NE(first, run.polls.end());
  EXPECT_EQ(first->shown, starts[2]);
  ASSERT_GT(run.polls.end() - first, 150);
  // Once the line of the keys has gone, the status names the game; the replay has played on.
  const Seen& later = *(first + 150);
  EXPECT_EQ(later.shown, starts[2] + 150);
  EXPECT_NE(later.status.find("replay  game 3  "), std::string::npos) << later.status;
  EXPECT_EQ(later.status.find("paused"), std::string::npos) << later.status;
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
