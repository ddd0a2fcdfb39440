// SPDX-License-Identifier: GPL-2.0-or-later
// The console's operations through the seam: reports of bad arguments, frames, keys, joystick,
// buttons and their sampler, tunes, clock and random numbers.
#include "console/console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>
#include <string>

#include "tests/support/scripted_machine.h"

namespace console {
namespace {

using FakeMachine = slivo_test::ScriptedMachine;
// Scripts a machine's input by frame number, runs console calls against it, and checks the
// answers, the page and what the machine was asked to do. pollKey moves the frame count on, so the
// number of polls decides which scripted events have arrived. A program end is a thrown
// ProgramEnd, which endOf turns into a value to compare. The key here is two characters, code 0
// and 72; the braces keep the zero, at which a string literal would stop.
const std::string kUp{static_cast<char>(0), 72};

// Columns count from 1 and blanks are kept, so an expected text must have exactly the length asked
// for.
std::string rowText(const Console& console, int row, int from, int length) {
  std::string text;
  for (int column = from; column < from + length; ++column) {
    text += static_cast<char>(console.page().at(row, column).code);
  }
  return text;
}

// An action that returns normally records a failure but does not stop the test, so the caller goes
// on to compare a default ProgramEnd. Other exceptions pass through.
ProgramEnd endOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramEnd& end) {
    return end;
  }
  ADD_FAILURE() << "the program did not end";
  return {};
}

TEST(ConsoleTest, RefusedArgumentsEndTheProgramWithTheReportOnScreen) {
  struct Case {
    const char* name;
    std::function<void(Console&)> call;
    const char* report;
  } cases[] = {
      {"foreground 32", [](Console& c) { c.setColors(32); }, "Illegal function call"},
      {"negative background", [](Console& c) { c.setColors(1, -1); }, "Illegal function call"},
      {"border 16", [](Console& c) { c.setColors({}, {}, 16); }, "Illegal function call"},
      {"row 0", [](Console& c) { c.moveCursor(0, 5); }, "Illegal function call"},
      {"row 26", [](Console& c) { c.moveCursor(26, 5); }, "Illegal function call"},
      {"column 81", [](Console& c) { c.moveCursor(3, 81); }, "Illegal function call"},
      {"stick 4", [](Console& c) { c.readStick(4); }, "Illegal function call"},
      {"buttons off", [](Console& c) { c.buttonState(2); }, "Illegal function call"},
      {"button 8",
       [](Console& c) {
         // Switches the sampler on first, so that the number 8 is what gets refused; the case
         // above has a number in range and fails because the sampler is off.
         c.enableButtons();
         c.buttonState(8);
       },
       "Illegal function call"},
      {"bad time", [](Console& c) { c.setClock("25:00:00"); }, "Illegal function call"},
      {"bad music", [](Console& c) { c.playTune("MB Z"); }, "Illegal function call"},
      {"real too large", [](Console& c) { c.toInt16(32767.5); }, "Overflow"},
      {"real too small", [](Console& c) { c.toInt16(-32768.5); }, "Overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    Console console(machine);
    console.setColors(4, 1);
    console.moveCursor(5, 20);
    const ProgramEnd end = endOf([&] { c.call(console); });
    EXPECT_EQ(end.status, 0);
    const std::regex expected(std::string(c.report) + " at address [0-9A-F]{4}:[0-9A-F]{4}");
    EXPECT_TRUE(std::regex_match(end.message, expected)) << end.message;
    // A new line, the report, a new line, then the end's own new line; colours as they were.
    EXPECT_EQ(rowText(console, 6, 1, static_cast<int>(end.message.size())), end.message);
    // Background 1 in the high half and foreground 4 in the low half: 1 * 16 + 4 = 0x14.
    EXPECT_EQ(console.page().at(6, 1).attr, 0x14);
    // From row 5: row 6 for the report, 7 after it, 8 after the end's new line.
    EXPECT_EQ(console.cursor().row, 8);
    EXPECT_EQ(machine.silenced, 1);
  }
}

TEST(ConsoleTest, TheReportsAddressNamesTheLineOfTheCall) {
  FakeMachine machine;
  Console console(machine);
  // The call must stay on the very next line, or the number expected here no longer matches.
  const int line = __LINE__ + 1;
  const ProgramEnd end = endOf([&] { console.moveCursor(0, 0); });
  char offset[5];
  std::snprintf(offset, sizeof offset, "%04X", line);
  EXPECT_EQ(end.message.substr(end.message.size() - 4), offset);
}

TEST(ConsoleTest, ConvertsRealsRoundingHalvesAwayFromZero) {
  FakeMachine machine;
  Console console(machine);
  EXPECT_EQ(console.toInt16(2.5), 3);
  EXPECT_EQ(console.toInt16(-2.5), -3);
  EXPECT_EQ(console.toInt16(2.49), 2);
  EXPECT_EQ(console.toInt16(32767.4), 32767);
  EXPECT_EQ(console.toInt16(-32768.4), -32768);
}

TEST(ConsoleTest, PrintNumberWritesASignPlaceTheDigitsAndABlank) {
  FakeMachine machine;
  Console console(machine);
  struct Case {
    std::int32_t value;
    const char* text;
  } cases[] = {{0, " 0 "},
               {-32768, "-32768 "},
               {10, " 10 "},
               {40000, " 40000 "},
               {-2147483647 - 1, "-2147483648 "}};
  for (const auto& c : cases) {
    // printNumber ends with a new line, so the cursor has to be put back for the next case.
    console.moveCursor(2, 32);
    console.printNumber(c.value);
    EXPECT_EQ(rowText(console, 2, 32, static_cast<int>(std::strlen(c.text))), c.text);
    EXPECT_EQ(console.cursor().row, 3);
    EXPECT_EQ(console.cursor().column, 1);
  }
}

TEST(ConsoleTest, KeysWaitInABufferOfFifteenAndComeOneAFrame) {
  FakeMachine machine;
  // Seventeen keys, a to q, arrive in one frame; the buffer keeps a to o and drops p and q.
  for (int i = 0; i < 17; ++i)
    machine.keyAt(1, std::string(1, static_cast<char>('a' + i)));
  // By frame 3 two polls have taken a and b, so there is room again. This key is two characters
  // but comes in one poll.
  machine.keyAt(3, kUp);
  Console console(machine);
  std::string taken;
  for (int i = 0; i < 16; ++i)
    taken += console.pollKey();
  EXPECT_EQ(taken, "abcdefghijklmno" + kUp);
  EXPECT_EQ(console.framesPlayed(), 16);
  EXPECT_EQ(console.pollKey(), "");
}

TEST(ConsoleTest, AStickThatNeverAnsweredReadsZeroAndLaterCountsAreKept) {
  FakeMachine machine;
  machine.at(2, [](InputSink& s) { s.stickMoved({200, 30, 40, 50}); });
  Console console(machine);
  // Asking for number 0 plays a frame and measures. The stick first reports at frame 2, so the
  // first answer is 0 and the second 200; numbers 1 to 3 read the values kept from then.
  EXPECT_EQ(console.readStick(0), 0);
  EXPECT_EQ(console.readStick(0), 200);
  EXPECT_EQ(console.readStick(1), 30);
  EXPECT_EQ(console.readStick(2), 40);
  EXPECT_EQ(console.readStick(3), 50);
  EXPECT_EQ(console.framesPlayed(), 2);  // only a measurement is a frame
}

TEST(ConsoleTest, TheSamplerLatchesButtonsThatAreDownAtAFrame) {
  FakeMachine machine;
  // A button has two queries: for button 2, query 2 asks for the latch and 3 for the present
  // state; for button 3 they are 4 and 5.
  auto press = [&](std::int64_t frame, int button, bool down) {
    machine.at(frame, [=](InputSink& s) { s.buttonChanged(button, down); });
  };
  press(1, 2, true);  // before the sampler is on: not latched
  press(2, 2, false);
  press(3, 2, true);  // held over frame 3: latched
  press(4, 2, false);
  press(5, 2, true);  // pressed and released within one frame: missed
  press(5, 2, false);
  press(6, 3, true);  // A second, held
  Console console(machine);
  console.pollKey();
  console.pollKey();
  console.enableButtons();
  EXPECT_EQ(console.buttonState(2), 0);
  console.pollKey();
  console.pollKey();
  // The press seen at frame 3 is still latched after the release at frame 4. Reading the latch
  // clears it, so the same query then gives 0.
  EXPECT_EQ(console.buttonState(2), -1);
  EXPECT_EQ(console.buttonState(2), 0);
  EXPECT_EQ(console.buttonState(3), 0);
  console.pollKey();
  // Both changes of frame 5 came in before the sample was taken, so it saw the button up.
  EXPECT_EQ(console.buttonState(2), 0);
  console.pollKey();
  EXPECT_EQ(console.buttonState(5), -1);  // down now
  EXPECT_EQ(console.buttonState(1), 0);
  EXPECT_EQ(console.buttonState(4), -1);  // and latched at frame 6
  EXPECT_EQ(console.buttonState(5), -1);  // still down: the latch query does not release it
}

TEST(ConsoleTest, TunesQueueInBackgroundAndAFullQueueWaitsForRoom) {
  FakeMachine machine;
  Console console(machine);
  console.playTune("MB O4 L32 CDEFGAB");
  console.playTune("MB O4 L32 CDEFGAB");
  auto tones = machine.drainTones();
  ASSERT_EQ(tones.size(), 28u);
  EXPECT_EQ(tones[14], (Tone{1047, 31}));
  EXPECT_TRUE(machine.taken.empty());
  // 19 tunes of 14 entries overflow the 256 entries: the machine is asked to make room.
  for (int i = 0; i < 19; ++i)
    console.playTune("MB CDEFGAB");
  // 19 * 14 = 266 entries against room for 256, so the machine had to take 10 before the last tune
  // fitted.
  EXPECT_EQ(machine.taken.size(), 19u * 14 - 256);
}

TEST(ConsoleTest, EndRequestsFromTheMachine) {
  FakeMachine machine;
  machine.at(2, [](InputSink& s) { s.endRequested(EndKind::kQuit, 143, ""); });
  Console console(machine);
  console.moveCursor(5, 5);
  console.pollKey();
  const ProgramEnd quit = endOf([&] { console.pollKey(); });
  EXPECT_EQ(quit.status, 143);
  EXPECT_EQ(console.cursor().row, 6);  // through the end's new line

  FakeMachine replay;
  // Unlike a quit, a stop writes no new line: the cursor stays on row 5, and the machine's message
  // comes back in the ProgramEnd.
  replay.at(1, [](InputSink& s) { s.endRequested(EndKind::kStop, 3, "diverged"); });
  Console stopped(replay);
  stopped.moveCursor(5, 5);
  const ProgramEnd stop = endOf([&] { stopped.pollKey(); });
  EXPECT_EQ(stop.status, 3);
  EXPECT_EQ(stop.message, "diverged");
  EXPECT_EQ(stopped.cursor().row, 5);  // the page left exactly as it was
}

// A tune or a run of beeps may keep the console waiting for tones for minutes; an end asked for
// meanwhile is honoured after that one wait, and the rest is dropped.
TEST(ConsoleTest, AnEndAskedForWhileWaitingForTonesStopsTheWait) {
  struct Case {
    const char* name;
    std::function<void(FakeMachine&, Console&)> run;
  };
  const Case cases[] = {
      {"a foreground tune",
       [](FakeMachine&, Console& c) { c.playTune("MF L1 CDEFGAB CDEFGAB CDEFGAB"); }},
      {"a full background queue",
       [](FakeMachine&, Console& c) {
         for (int i = 0; i < 40; ++i)
           c.playTune("MB CDEFGAB");
       }},
      // Past 255 characters each key beeps: two tones, so the queue fills after 128 beeps.
      {"the line editor's beeps",
       [](FakeMachine& m, Console& c) {
         // 255 characters fill the line and the other 400 beep, for 800 tones against a queue of
         // 256.
         m.typeLine(std::string(255 + 400, 'a') + "\r");
         c.readLine("");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int after : {1, 3}) {
      FakeMachine machine;
      machine.endAfterToneWaits = after;
      Console console(machine);
      const ProgramEnd end = endOf([&] { c.run(machine, console); });
      EXPECT_EQ(end.status, 143);
      EXPECT_EQ(machine.toneWaits, after);
      EXPECT_TRUE(machine.drainTones().empty());  // the rest of the tune dropped
      EXPECT_EQ(machine.silenced, 1);
    }
  }
}

TEST(ConsoleTest, TheClockStartsFromTheMachineAndRunsOnFrames) {
  FakeMachine machine;
  machine.start.hundredths = ((10 * 60 + 7) * 60 + 45) * 100 + 20;
  Console console(machine);
  EXPECT_EQ(console.getClock(), "10:07:45");
  console.setClock("00:00:00");
  EXPECT_EQ(console.getClock(), "00:00:00");
  // Ten frames come to 54 hundredths, which rounds up to a second; nine would give 49 and still
  // show 00:00:00.
  for (int i = 0; i < 10; ++i)
    console.pollKey();
  EXPECT_EQ(console.getClock(), "00:00:01");
}

TEST(ConsoleTest, RandomNumbersFollowTheSequenceFromTheSeed) {
  FakeMachine machine;
  Console a(machine);
  a.seedRandom(0);
  // The divisor is 2 to the 24th. Whole numbers below it fit a float exactly, so comparing for
  // equality holds.
  EXPECT_EQ(a.nextRandom(), 2814644.0f / 16777216.0f);
  Console b(machine);
  b.seedRandom(1);
  EXPECT_EQ(b.nextRandom(), 7270324.0f / 16777216.0f);
  RandomNumbers r;
  r.seed(315);
  // The seed sits above the low byte, which is 5 here: 315 * 256 + 5 = 80645.
  EXPECT_EQ(r.state(), 315u * 256 + 5);
  r.next();
  r.seed(-1);  // taken as 65535; the low byte stays
  // The shift drops the low byte, so the check does not depend on what next() left there.
  EXPECT_EQ(r.state() >> 8, 0xFFFFu);
}

TEST(ConsoleTest, PresentsOnlyWhenSomethingChanged) {
  FakeMachine machine;
  Console console(machine);
  console.pollKey();
  // Taken as the base, so that the test does not rely on how often the console presents at the
  // start.
  const int first = machine.presents;
  console.pollKey();
  console.pollKey();
  EXPECT_EQ(machine.presents, first);
  console.printText("x");
  console.pollKey();
  EXPECT_EQ(machine.presents, first + 1);
}

}  // namespace
}  // namespace console
