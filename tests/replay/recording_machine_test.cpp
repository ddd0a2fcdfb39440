// SPDX-License-Identifier: GPL-2.0-or-later
// The recording machine: what it writes, that it passes the same input on, that a replay of its
// file delivers exactly what it saw, and how its file is opened.
#include "platform/replay/recording_machine.h"
#include "platform/recording/recording_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/headless/headless_frontend.h"
#include "platform/recording/page_hash.h"
#include "platform/replay/replay_machine.h"
#include "tests/support/full_disk.h"
#include "tests/support/log_sink.h"
#include "tests/support/recorded_events.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

using slivo_test::FullDisk;
using slivo_test::LogSink;
using slivo_test::ScriptedMachine;
using Log = std::vector<std::string>;

// A run as the console would drive it: the joystick question at frame 0, then frames 1..3.
// Until the keys run out; then a wait asks for the end, as a closed window would.
void script(ScriptedMachine& inner) {
  inner.start = {3646520};  // 10:07:45.20
  inner.outOfKeysStatus = 0;
  inner.outOfKeysMessage = "";
  slivo_test::deliverWhileWaiting(
      inner,
      {InputEvent::key(0, "N"), InputEvent::stick(0, {1, 2, 3, 4}), InputEvent::key(0, "\r")});
  slivo_test::deliverAt(inner, 2, {InputEvent::stick(2, {10, 20, 30, 40})});
  slivo_test::deliverAt(inner, 3,
                        {InputEvent::key(3, std::string_view("\0\x48", 2)),
                         InputEvent::buttonChange(3, 2, true), InputEvent::key(3, "#")});
}

// The calls a console makes over the scripted run: the question's three keys, frames 1..3, the
// check and the end.
void playScriptedRun(RecordingMachine& recorder, LogSink& sink) {
  for (int i = 0; i < 3; ++i)
    recorder.waitInput(sink, 0);
  for (int frame = 1; frame <= 3; ++frame)
    recorder.pollInput(sink, frame);
  recorder.writeCheck(3, console::TextPage{});
  recorder.finish(3);
}

TEST(RecordingMachine, WritesEachEventWithItsFrameAndPassesItOn) {
  ScriptedMachine inner;
  script(inner);
  std::ostringstream out;
  RecordingMachine recorder(inner, out, console::Pace());
  EXPECT_EQ(out.str(), "slivo-recording 1\nclock 10:07:45.20\n");  // at once
  EXPECT_EQ(recorder.startTime().hundredths, 3646520);
  EXPECT_EQ(inner.startTimeCalls, 1);

  LogSink sink;
  playScriptedRun(recorder, sink);
  EXPECT_TRUE(recorder.good());

  EXPECT_EQ(out.str(),
            "slivo-recording 1\n"
            "clock 10:07:45.20\n"
            "key 0 N\n"
            "stick 0 1 2 3 4\n"
            "key 0 \\x0D\n"
            "stick 2 10 20 30 40\n"
            "key 3 \\x00\\x48\n"
            "button 3 2 1\n"
            "key 3 \\x23\n"
            "check 3 " +
                hashText(pageHash(console::TextPage{})) +
                "\n"
                "end 3\n");
  EXPECT_EQ(sink.log, (Log{"key N", "stick 1 2 3 4", "key \\x0D", "stick 10 20 30 40",
                           "key \\x00\\x48", "button 2 1", "key \\x23"}));
}

TEST(RecordingMachine, ItsFileReplaysToTheSameInput) {
  ScriptedMachine inner;
  script(inner);
  std::ostringstream out;
  RecordingMachine recorder(inner, out, console::Pace::perSecond(30));
  LogSink live;
  recorder.waitInput(live, 0);
  recorder.waitInput(live, 0);  // the stick
  recorder.waitInput(live, 0);
  for (int frame = 1; frame <= 5; ++frame)
    recorder.pollInput(live, frame);
  recorder.finish(5);
  EXPECT_NE(out.str().find("\nspeed 30\n"), std::string::npos);

  RecordingError error;
  auto recording = parseRecording(out.str(), error);
  ASSERT_TRUE(recording.has_value()) << error.text();
  EXPECT_EQ(recording->pace().framesPerSecond(), 30.0);
  HeadlessFrontend headless(recording->pace());
  ReplayMachine replay(headless, RecordingReader::fromText(out.str()));
  EXPECT_EQ(replay.startTime().hundredths, 3646520);
  LogSink replayed;
  replay.waitInput(replayed, 0);
  replay.waitInput(replayed, 0);
  for (int frame = 1; frame <= 6; ++frame)
    replay.pollInput(replayed, frame);
  Log expected = live.log;
  expected.push_back("end stop 0");
  EXPECT_EQ(replayed.log, expected);
}

TEST(RecordingMachine, AnEndAskedForByTheInnerMachineEndsTheFileWhereTheRunStopped) {
  ScriptedMachine inner;
  script(inner);
  inner.endAtFrame = 3;  // a signal, with input of frame 3 that will never be used
  std::ostringstream out;
  RecordingMachine recorder(inner, out, console::Pace());
  LogSink live;
  for (int i = 0; i < 3; ++i)
    recorder.waitInput(live, 0);
  console::TextPage page;
  page.at(3, 3).code = 'S';
  const std::string shownHash = hashText(pageHash(page));
  recorder.present(page, {}, 0);
  for (int frame = 1; frame <= 3; ++frame)
    recorder.pollInput(live, frame);
  EXPECT_TRUE(recorder.finished());
  EXPECT_EQ(live.log.back(), "end quit 143");
  page.at(24, 1).code = 'Z';  // what the end of the program then writes is not checked
  recorder.writeCheck(3, page);
  recorder.finish(3);

  const std::string text = out.str();
  const std::string tail = "stick 2 10 20 30 40\ncheck 2 " + shownHash + "\nend 2\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;

  // The replay stops at the same point and finds the same page.
  RecordingError error;
  auto recording = parseRecording(text, error);
  ASSERT_TRUE(recording.has_value()) << error.text();
  HeadlessFrontend headless;
  ReplayMachine replay(headless, RecordingReader::fromText(text));
  LogSink replayed;
  replay.waitInput(replayed, 0);
  replay.waitInput(replayed, 0);
  page.at(24, 1).code = ' ';
  replay.present(page, {}, 0);
  for (int frame = 1; frame <= 3; ++frame)
    replay.pollInput(replayed, frame);
  EXPECT_EQ(replayed.log.back(), "end stop 0");
}

TEST(RecordingMachine, AnEndAskedForWhileTheLineEditorWaitsEndsAtThatFrame) {
  ScriptedMachine inner;  // nothing to type: the wait asks for the end
  inner.start = {3646520};
  inner.outOfKeysStatus = 0;
  inner.outOfKeysMessage = "";
  std::ostringstream out;
  RecordingMachine recorder(inner, out, console::Pace());
  LogSink live;
  recorder.waitInput(live, 0);
  EXPECT_TRUE(recorder.finished());
  EXPECT_EQ(out.str(), "slivo-recording 1\nclock 10:07:45.20\ncheck 0 " +
                           hashText(pageHash(console::TextPage{})) + "\nend 0\n");
}

// A watcher of a file as it grows waits for a line past the frame it is to play: the recorder
// writes a check at least every second of frames, whatever else the game writes, and its hash is
// of the page the replay finds there.
TEST(RecordingMachine, WritesACheckAtLeastEverySecondOfFrames) {
  struct Case {
    const char* name;
    console::Pace pace;
    std::int64_t mostFramesApart;  // a second's worth, and never less than one
  };
  const Case cases[] = {
      {"the PC timer", console::Pace(), 18},
      {"30 a second", console::Pace::perSecond(30), 30},
      {"2.5 a second", console::Pace::perSecond(2.5), 2},
      {"one a second", console::Pace::perSecond(1), 1},
      {"one every two seconds", console::Pace::perSecond(0.5), 1},
      {"1000 a second", console::Pace::perSecond(1000), 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t frames = 4 * c.mostFramesApart + 3;
    // A game over of its own a little way in: the next check is a second from that one.
    const std::int64_t gameOver = c.mostFramesApart / 2 + 1;
    ScriptedMachine inner;
    std::ostringstream out;
    RecordingMachine recorder(inner, out, c.pace);
    EXPECT_EQ(recorder.checkInterval(), c.mostFramesApart);
    LogSink live;
    // pages[f]: what frames 1..f leave on the screen.
    std::vector<console::TextPage> pages(static_cast<std::size_t>(frames) + 1);
    for (std::size_t f = 0; f < pages.size(); ++f)
      pages[f].at(1, 1).code = static_cast<std::uint8_t>(f);
    for (std::int64_t frame = 1; frame <= frames; ++frame) {
      recorder.present(pages[static_cast<std::size_t>(frame - 1)], {}, 0);
      recorder.pollInput(live, frame);
      if (frame == gameOver) recorder.writeCheck(frame, pages[static_cast<std::size_t>(frame)]);
    }
    recorder.finish(frames);

    RecordingError error;
    auto recording = parseRecording(out.str(), error);
    ASSERT_TRUE(recording.has_value()) << error.text();
    std::int64_t last = 0;
    for (const CheckPoint& check : recording->checks) {
      EXPECT_LE(check.frame - last, c.mostFramesApart) << out.str();
      last = check.frame;
    }
    EXPECT_LE(frames - 1 - last, c.mostFramesApart) << out.str();
    EXPECT_GE(recording->checks.size(), 4u);

    // Each check holds for the page the replay finds at its frame.
    HeadlessFrontend headless(c.pace);
    ReplayMachine replay(headless, RecordingReader::fromText(out.str()));
    LogSink replayed;
    for (std::int64_t frame = 1; frame <= frames + 1 && replayed.log.empty(); ++frame) {
      replay.present(pages[static_cast<std::size_t>(frame - 1)], {}, 0);
      replay.pollInput(replayed, frame);
    }
    EXPECT_EQ(replayed.log, Log{"end stop 0"});
  }
}

TEST(RecordingMachine, AFailedWriteEndsTheRunAtOnceSayingHowMuchTheFileHolds) {
  const std::string header = "slivo-recording 1\nclock 10:07:45.20\n";
  const std::string question = "key 0 N\nstick 0 1 2 3 4\nkey 0 \\x0D\n";
  struct Case {
    const char* name;
    std::size_t room;
    const char* holds;
  };
  const Case cases[] = {
      {"the header", 10, "none of the game"},
      {"a key at the question", header.size() + 8, "the game up to frame 0"},
      {"frame 2's stick", header.size() + question.size(), "the game up to frame 1"},
      {"frame 3's second line", header.size() + question.size() + 35, "the game up to frame 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMachine inner;
    script(inner);
    FullDisk disk(c.room);
    std::ostream out(&disk);
    RecordingMachine recorder(inner, out, console::Pace(), "run.rec");
    LogSink sink;
    // The calls a console would make, had the end request not stopped it.
    playScriptedRun(recorder, sink);

    const std::string message =
        std::string(
            "slivo: 'run.rec': cannot write the recording (No space left on device); it "
            "holds ") +
        c.holds;
    EXPECT_FALSE(recorder.good());
    EXPECT_EQ(recorder.failure(), message);
    ASSERT_FALSE(sink.log.empty());
    EXPECT_EQ(sink.log.back(), "end quit 4 " + message);
    EXPECT_EQ(std::count(sink.log.begin(), sink.log.end(), sink.log.back()), 1);
    // The end request is the last thing the console hears; the file has whole lines only, and
    // none after the failure.
    EXPECT_TRUE(disk.written.empty() || disk.written.back() == '\n') << disk.written;
    EXPECT_EQ(disk.written.find("end"), std::string::npos) << disk.written;
  }
}

TEST(RecordingFile, RefusesAnExistingFileUnlessForced) {
  const slivo_test::TempFolder folder("slivo-replay-test-");
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path dir = folder.path();
  const std::string path = (dir / "run.rec").string();

  std::string error;
  {
    auto file = openRecordingFile(path, false, error);
    ASSERT_NE(file, nullptr) << error;
    RecordingWriter writer(*file);
    writer.writeEnd(7);
    // Flushed as written: readable before the stream is closed.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "end 7");
  }
  EXPECT_EQ(openRecordingFile(path, false, error), nullptr);
  EXPECT_EQ(error, "the file exists (--force overwrites it)");
  {
    auto file = openRecordingFile(path, true, error);
    ASSERT_NE(file, nullptr) << error;
    *file << "x\n";
  }
  EXPECT_EQ(std::filesystem::file_size(path), 2u);
  EXPECT_EQ(openRecordingFile((dir / "no" / "such.rec").string(), true, error), nullptr);
  EXPECT_EQ(error, "cannot create: No such file or directory");
}

}  // namespace
}  // namespace platform
