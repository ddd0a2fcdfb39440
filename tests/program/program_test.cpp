// SPDX-License-Identifier: GPL-2.0-or-later
// The whole program on the headless frontend: a scripted run recorded, the recording replayed to
// the same screen, and a check line that catches a changed page.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "app/replay_stack.h"
#include "app/session.h"
#include "app/verify.h"
#include "console/console.h"
#include "console/scan_codes.h"
#include "game/game.h"
#include "platform/headless/headless_frontend.h"
#include "platform/recording/recording.h"
#include "platform/recording/recording_reader.h"
#include "platform/recording/recording_writer.h"
#include "platform/replay/recording_machine.h"
#include "platform/replay/replay_machine.h"
#include "platform/shared/screen_dump.h"
#include "tests/support/full_disk.h"
#include "tests/support/generated_recording.h"
#include "tests/support/scripted_machine.h"

namespace {

struct Outcome {
  int status = -1;
  std::string message;
  std::string dump;
  std::int64_t frames = 0;
  int gameOvers = 0;
};

// Plays `recording` headless through the program's one session wiring; with `record`, also writes
// what it plays through the recorder.
Outcome play(const std::string& recordingText, std::ostream* record = nullptr) {
  auto recording = platform::RecordingReader::fromText(recordingText);
  EXPECT_TRUE(recording->readHeader()) << recording->error().text();
  platform::HeadlessFrontend headless(recording->pace());
  app::Session session;
  session.replay = std::move(recording);
  session.watching = app::makeReplayStack;
  std::optional<platform::StreamLineSink> lines;
  if (record != nullptr) session.record = &lines.emplace(*record);
  Outcome run;
  session.onGameOver = [&](const app::GameOver&, const game::GameState&) { ++run.gameOvers; };
  const app::SessionResult result = app::runSession(headless, std::move(session));
  run.status = result.status;
  run.message = result.message;
  run.frames = result.frames;
  run.dump = platform::screenDump(result.page, result.cursor);
  EXPECT_EQ(result.games, run.gameOvers);
  return run;
}

TEST(ProgramTest, ARecordedRunReplaysToTheSameScreenAndItsChecksHold) {
  const std::string script = slivo_test::generatedRecording(5000, 11, false);
  std::ostringstream recorded;
  const Outcome live = play(script, &recorded);
  ASSERT_EQ(live.status, 0) << live.message;
  EXPECT_EQ(live.frames, 5000);
  EXPECT_GE(live.gameOvers, 2);

  const Outcome again = play(recorded.str());
  EXPECT_EQ(again.status, 0) << again.message;
  EXPECT_EQ(again.dump, live.dump);
  EXPECT_EQ(again.frames, live.frames);
  EXPECT_EQ(play(recorded.str()).dump, again.dump);  // and every time the same

  // A check line whose hash is off by one bit stops the replay at that frame with status 3.
  std::string tampered = recorded.str();
  const auto at = tampered.find("check ");
  ASSERT_NE(at, std::string::npos);
  const auto digit = tampered.find('\n', at) - 1;
  tampered[digit] = tampered[digit] == '0' ? '1' : '0';
  const Outcome diverged = play(tampered);
  EXPECT_EQ(diverged.status, 3);
  EXPECT_EQ(diverged.message.rfind("slivo: replay diverged at frame ", 0), 0u) << diverged.message;
}

// The session says when the question waits: once before the line editor's first wait, once at the
// first frame after the answer; and a run told so records and shows exactly what one not told does.
TEST(ProgramTest, TheQuestionsWaitIsToldWithoutChangingTheRun) {
  struct Run {
    std::string recording;
    std::string dump;
    std::vector<std::string> told;
  };
  auto run = [](bool watch) {
    slivo_test::ScriptedMachine machine;
    machine.start = console::TimeOfDay{3646520};
    machine.typeLine("xN");
    machine.typeKey(console::scan::keyText(console::scan::kLeft));
    machine.typeLine("\x08\r");
    machine.keyAt(3, "H");
    machine.endAtFrame = 200;
    std::ostringstream out;
    platform::StreamLineSink lines(out);
    app::Session session;
    session.record = &lines;
    Run result;
    if (watch) {
      session.onQuestion = [&](bool waiting) {
        result.told.push_back(std::string(waiting ? "waits" : "answered") + " after " +
                              std::to_string(machine.frameWaits) + " frames");
      };
    }
    const app::SessionResult ended = app::runSession(machine, std::move(session));
    EXPECT_EQ(ended.status, 143) << ended.message;
    result.recording = out.str();
    result.dump = platform::screenDump(ended.page, ended.cursor);
    return result;
  };
  const Run told = run(true);
  const Run plain = run(false);
  EXPECT_EQ(told.told,
            (std::vector<std::string>{"waits after 0 frames", "answered after 0 frames"}));
  EXPECT_EQ(told.recording, plain.recording);
  EXPECT_EQ(told.dump, plain.dump);
}

// A live run on the scripted machine, recorded: answers N, then types one of `keys` every few
// frames (which also start each new game) until the run is ended at `frames`.
struct LiveRun {
  std::string recording;
  std::string scores;  // "game N: P passes, score S" lines, as --verify reports them
};

LiveRun playLive(const game::Settings& settings,
                 const std::vector<std::string>& keys,
                 std::int64_t frames) {
  slivo_test::ScriptedMachine machine;
  machine.start = console::TimeOfDay{3646520};
  machine.typeLine("N\r");
  std::mt19937 random(5);
  for (std::int64_t frame = 1; frame < frames; frame += 1 + static_cast<std::int64_t>(random() % 5))
    machine.keyAt(frame, keys[random() % keys.size()]);
  machine.endAtFrame = frames;
  std::ostringstream out;
  app::Session session;
  session.settings = settings;
  platform::StreamLineSink lines(out);
  session.record = &lines;
  LiveRun run;
  session.onGameOver = [&](const app::GameOver& over, const game::GameState&) {
    run.scores += "game " + std::to_string(over.number) + ": " + std::to_string(over.passes) +
                  " passes, score " + std::to_string(over.score) + "\n";
  };
  const app::SessionResult result = app::runSession(machine, std::move(session));
  EXPECT_EQ(result.status, 143) << result.message;
  EXPECT_EQ(result.frames, frames - 1);
  run.recording = out.str();
  return run;
}

TEST(ProgramTest, ModernKeysTravelInTheRecordingAndReplayWithoutTheOption) {
  using console::scan::keyText;
  const std::vector<std::string> modernKeys = {"f",
                                               "g",
                                               "h",
                                               keyText(console::scan::kLeft),
                                               keyText(console::scan::kDown),
                                               keyText(console::scan::kRight)};
  game::Settings modern;
  modern.modernKeys = true;
  const LiveRun live = playLive(modern, modernKeys, 3000);
  EXPECT_EQ(live.recording.rfind("slivo-recording 1\nclock 10:07:45.20\nkeys modern\nkey 0 N\n", 0),
            0u)
      << live.recording.substr(0, 80);
  ASSERT_NE(live.scores.find("game 2: "), std::string::npos) << live.scores;

  // The replay takes the keys from the file: no setting is given to it. Every check holds, the
  // last one on the page the live run showed at its end.
  const Outcome again = play(live.recording);
  EXPECT_EQ(again.status, 0) << again.message;
  EXPECT_EQ(again.gameOvers,
            static_cast<int>(std::count(live.scores.begin(), live.scores.end(), '\n')));

  // --verify plays it the same way, to the same games and scores.
  std::string report;
  const app::Verification verified = app::verifyRecording(
      platform::RecordingReader::fromText(live.recording),
      [&report](std::string_view line) {
        report += line;
        return true;
      },
      [] { return std::string(); });
  EXPECT_EQ(verified.status, 0) << verified.message;
  EXPECT_EQ(report.rfind(live.scores, 0), 0u) << report;
  EXPECT_NE(report.find("checks: all "), std::string::npos) << report;

  // Without its line the same keys are the keys as typed, which do not steer: another game, found
  // at its first check.
  std::string withoutTheLine = live.recording;
  withoutTheLine.erase(withoutTheLine.find("keys modern\n"), 12);
  const Outcome asTyped = play(withoutTheLine);
  EXPECT_EQ(asTyped.status, 3) << asTyped.message;
  EXPECT_NE(asTyped.dump, again.dump);

  // The same keys in a run without the setting: a file as it always was, with no settings line,
  // that replays to its own page.
  const LiveRun classic = playLive({}, modernKeys, 3000);
  EXPECT_EQ(classic.recording.rfind("slivo-recording 1\nclock 10:07:45.20\nkey 0 N\n", 0), 0u);
  EXPECT_EQ(classic.recording.find("keys"), std::string::npos);
  EXPECT_NE(classic.scores, live.scores);
  EXPECT_EQ(play(classic.recording).status, 0);
}

TEST(ProgramTest, ARecordingThatCannotBeWrittenEndsTheRunAtOnceWithStatusFour) {
  const std::string script = slivo_test::generatedRecording(5000, 11, false);
  for (std::size_t room : {std::size_t{0}, std::size_t{400}}) {
    SCOPED_TRACE(room);
    slivo_test::FullDisk disk(room);
    std::ostream out(&disk);
    platform::HeadlessFrontend headless;
    app::Session session;
    session.replay = platform::RecordingReader::fromText(script);
    session.watching = app::makeReplayStack;
    platform::StreamLineSink lines(out);
    session.record = &lines;
    session.recordName = "run.rec";
    const app::SessionResult result = app::runSession(headless, std::move(session));
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.message.find('\n'), std::string::npos) << result.message;
    EXPECT_EQ(result.message.rfind("slivo: 'run.rec': cannot write the recording (No space left on "
                                   "device); it holds ",
                                   0),
              0u)
        << result.message;
    EXPECT_LT(result.frames, 200);  // not the whole game, played on without a recording
  }
}

TEST(ProgramTest, JoystickRunsRecordAndReplayToo) {
  const std::string script = slivo_test::generatedRecording(4000, 5, true);
  std::ostringstream recorded;
  const Outcome live = play(script, &recorded);
  ASSERT_EQ(live.status, 0) << live.message;
  EXPECT_GE(live.gameOvers, 1);
  EXPECT_EQ(play(recorded.str()).dump, live.dump);
}

// Pastes: many keys in one delivery, more than the key buffer holds. At the question the line
// editor takes them one at a time, and what it leaves goes on into the game.
TEST(ProgramTest, PastesRecordWhatTheGameReceivedAndReplayExactly) {
  std::string steering;
  for (int i = 0; i < 39; ++i)
    steering += "FGHHGFFHG"[i % 9];
  slivo_test::ScriptedMachine live;
  live.onWait([](console::InputSink& sink) {
    sink.keyTyped("N");
    for (int i = 0; i < 39; ++i)
      sink.keyTyped(std::string(1, static_cast<char>('a' + i % 26)));
  });
  live.onWait([&](console::InputSink& sink) {
    sink.keyTyped("\r");
    for (char c : steering)
      sink.keyTyped(std::string(1, c));
  });
  for (int frame = 20; frame < 400; frame += 20) {
    live.at(frame, [&](console::InputSink& sink) {
      for (char c : steering)
        sink.keyTyped(std::string(1, c));
    });
  }
  for (int frame = 400; frame < 5000; frame += 50)
    live.keyAt(frame, "q");
  std::ostringstream recorded;
  app::Session session;
  platform::StreamLineSink lines(recorded);
  session.record = &lines;
  const app::SessionResult result = app::runSession(live, std::move(session));
  ASSERT_EQ(result.status, 0) << result.message;
  ASSERT_GE(result.games, 1);

  const Outcome again = play(recorded.str());
  EXPECT_EQ(again.status, 0) << again.message;
  EXPECT_EQ(again.frames, result.frames);
  EXPECT_EQ(again.dump, platform::screenDump(result.page, result.cursor));
}

// A program that links no replay (the page's player) refuses a recording handed to it rather than
// playing the game as if live, and writes nothing.
TEST(ProgramTest, AReplayWithNothingToWatchItWithIsRefusedUnplayed) {
  platform::HeadlessFrontend headless;
  app::Session session;
  session.replay =
      platform::RecordingReader::fromText(slivo_test::generatedRecording(100, 11, false));
  std::ostringstream written;
  platform::StreamLineSink lines(written);
  session.record = &lines;
  const app::SessionResult result = app::runSession(headless, std::move(session));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.message, "slivo: this program plays no recordings");
  EXPECT_EQ(result.frames, 0);
  EXPECT_EQ(written.str(), "");
}

TEST(ProgramTest, QAtTheGameOverEndsTheProgramWithTheLastPicture) {
  std::string script = "slivo-recording 1\nclock 00:00:00.00\nkey 0 N\nkey 0 \\r\n";
  for (int frame = 50; frame < 3000; frame += 50)
    script += "key " + std::to_string(frame) + " q\n";
  const Outcome run = play(script);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.gameOvers, 1);
  EXPECT_LT(run.frames, 3000);
  EXPECT_NE(run.dump.find("SEI MORTO"), std::string::npos);
  EXPECT_NE(run.dump.find("cursor 13 1"), std::string::npos);
}

}  // namespace

namespace {

using Sounded = platform::HeadlessFrontend::SoundedTone;

TEST(TuneTest, TheGamesTuneSoundsAsSevenTonesAndTwiceInARowWhenQueuedTwice) {
  platform::HeadlessFrontend headless;
  headless.logTones(true);
  console::Console console(headless);
  for (int i = 0; i < 3; ++i)
    console.pollKey();
  console.playTune("MB O4 L32 CDEFGAB");
  console.playTune("MB O4 L32 CDEFGAB");
  for (int i = 0; i < 20; ++i)
    console.pollKey();
  const std::uint32_t hz[] = {1047, 1175, 1319, 1397, 1568, 1760, 1976};
  std::vector<Sounded> expected;
  for (int tune = 0; tune < 2; ++tune) {
    for (int note = 0; note < 7; ++note) {
      // Queued after frame 3 (music tick 96), 31 ticks sounding and 4 silent a note.
      expected.push_back({96 + 245 * tune + 35 * note, hz[note], 31});
    }
  }
  EXPECT_EQ(headless.toneLog(), expected);
}

TEST(TuneTest, ABonusPickupInAGamePlaysTheTune) {
  // F then G: the skier stands at column 16 when the marker reaches its top row at pass 17.
  const std::string script =
      "slivo-recording 1\nclock 00:00:00.00\nkey 0 N\nkey 0 \\r\nkey 1 F\nkey 5 G\nend 26\n";
  platform::HeadlessFrontend headless;
  headless.logTones(true);
  platform::ReplayMachine replay(headless, platform::RecordingReader::fromText(script));
  console::Console console(replay);
  EXPECT_THROW(game::runProgram(console), console::ProgramEnd);
  ASSERT_EQ(headless.toneLog().size(), 7u);
  EXPECT_EQ(headless.toneLog().front().startTick, 17 * 32);
  EXPECT_EQ(headless.toneLog().back().frequencyHz, 1976u);
  std::string score;
  for (int column = 32; column < 37; ++column)
    score += static_cast<char>(console.page().at(2, column).code);
  EXPECT_EQ(score, " 110 ");  // the bonus, and one tree that reached the bottom at pass 22
}

}  // namespace
