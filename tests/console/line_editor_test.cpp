// SPDX-License-Identifier: GPL-2.0-or-later
// The line editor of readLine: editing keys, the answer it gives, and its refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"
#include "tests/support/scripted_machine.h"

namespace console {
namespace {

using FakeMachine = slivo_test::ScriptedMachine;

// Queues keys on a scripted machine, lets readLine take them one per wait, and compares the
// answer, the echoed text, the cursor and the tones. A script has to close with Enter, or with
// Ctrl-Break for a program end, for readLine to finish. Keys such as Left are two characters, code
// 0 and a second number; the braces keep the zero, at which a string literal would stop.
const std::string kLeft{'\0', 75}, kRight{'\0', 77}, kEnd{'\0', 79}, kIns{'\0', 82}, kDel{'\0', 83},
    kCtrlEnd{'\0', 117}, kHome{'\0', 71}, kUp{'\0', 72};

struct EditCase {
  const char* name;
  std::vector<std::string> keys;  // the last one is Enter
  std::string answer;
  std::size_t beeps;
};

TEST(LineEditorTest, KeysEditTheLineAndTheAnswerIsTrimmed) {
  // In the case where insert ends at Left, the keys give ab, then aXb with the cursor on b. Left
  // goes back to X and ends insert mode, so Y replaces X and the answer is aYb.
  const EditCase cases[] = {
      {"plain", {"N", "\r"}, "N", 0},
      {"blanks around", {" ", " ", "Y", "e", "s", " ", "\r"}, "Yes", 0},
      {"leading tab", {"\t", " ", "Y", "\r"}, "Y", 0},
      {"overwrite", {"a", "b", kLeft, kLeft, "X", "\r"}, "Xb", 0},
      {"insert", {"a", "b", kLeft, kIns, "X", "\r"}, "aXb", 0},
      {"insert ends at Left", {"a", "b", kLeft, kIns, "X", kLeft, "Y", "\r"}, "aYb", 0},
      {"delete under", {"a", "b", "c", kLeft, kLeft, kDel, "\r"}, "ac", 0},
      {"backspace before", {"a", "b", "c", kLeft, "\b", "\r"}, "ac", 0},
      {"backspace at start does nothing", {"\b", "a", "\r"}, "a", 0},
      {"escape erases", {"a", "b", "c", "\x1b", "d", "\r"}, "d", 0},
      {"ctrl-end erases to the end", {"a", "b", "c", kLeft, kLeft, kCtrlEnd, "\r"}, "a", 0},
      {"end then type", {"a", "b", kLeft, kLeft, kEnd, "c", "\r"}, "abc", 0},
      {"right stops at the end", {"a", kRight, kRight, "b", "\r"}, "ab", 0},
      {"quoted keeps blanks and commas",
       {" ", "\"", " ", "a", ",", "b", " ", "\"", " ", "\r"},
       " a,b ",
       0},
      {"quote left open", {"\"", "x", " ", "\r"}, "x ", 0},
      {"home and up beep", {kHome, "a", kUp, "\r"}, "a", 2},
      {"a control key beeps", {"\x01", "a", "\r"}, "a", 1},
      {"empty answer", {"\r"}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    for (const auto& key : c.keys)
      machine.typeKey(key);
    Console console(machine);
    console.moveCursor(13, 30);
    EXPECT_EQ(console.readLine("Q"), c.answer);
    EXPECT_EQ(machine.drainTones().size(), 2 * c.beeps);  // a beep is two tones
    // Enter leaves the cursor hidden at the start of the row below the prompt's row 13.
    EXPECT_EQ(console.cursor().row, 14);
    EXPECT_EQ(console.cursor().column, 1);
    EXPECT_FALSE(console.cursor().visible);
  }
}

std::string rowText(const Console& console, int row, int from, int length) {
  std::string text;
  for (int column = from; column < from + length; ++column) {
    text += static_cast<char>(console.page().at(row, column).code);
  }
  return text;
}

TEST(LineEditorTest, EchoesAtTheCursorAfterThePromptAndShowsTheCursorWhileWaiting) {
  FakeMachine machine;
  machine.typeLine("ab");
  machine.typeKey(kLeft);
  machine.typeKey(kDel);
  machine.typeKey("\r");
  Console console(machine);
  console.moveCursor(13, 30);
  EXPECT_EQ(console.readLine("         VUOI USARE IL JOYSTICK"), "a");
  // The prompt has 31 characters and the question mark with its blank makes 33; a and the blank
  // that b left behind make 35.
  EXPECT_EQ(rowText(console, 13, 30, 35), "         VUOI USARE IL JOYSTICK? a ");
  // The last cursor presented dates from the wait for Enter, so it is visible although readLine
  // hides the cursor before it returns.
  EXPECT_TRUE(machine.lastCursor.visible);
  EXPECT_EQ(machine.lastCursor.row, 13);
}

TEST(LineEditorTest, InsertModeShowsInTheCursorUntilTheCursorMoves) {
  FakeMachine machine;
  std::vector<bool> shown;  // the cursor's insert mode as each key is waited for
  for (const std::string& key :
       {std::string("a"), kLeft, kIns, std::string("X"), kLeft, std::string("\r")}) {
    // The mode is noted before the key is handed over, so an entry shows the effect of the keys
    // before it: Ins, the third key, shows in the fourth and fifth entries, and the second Left
    // clears it for the sixth. The key is captured by value because the callback runs after the
    // loop.
    machine.onWait([&machine, &shown, key](console::InputSink& sink) {
      shown.push_back(machine.lastCursor.insert);
      sink.keyTyped(key);
    });
  }
  Console console(machine);
  EXPECT_EQ(console.readLine("Q"), "Xa");
  EXPECT_EQ(shown, (std::vector<bool>{false, false, false, true, true, false}));
  EXPECT_FALSE(console.cursor().insert);
}

TEST(LineEditorTest, AnAnswerWithACommaIsAskedAgainWhereTheCursorIs) {
  FakeMachine machine;
  // The comma outside quotes refuses the first line: its text is dropped, the refusal takes row 6
  // and the prompt comes again on row 7.
  machine.typeLine("a,b\rok\r");
  Console console(machine);
  console.moveCursor(5, 1);
  EXPECT_EQ(console.readLine("P"), "ok");
  EXPECT_EQ(rowText(console, 5, 1, 6), "P? a,b");
  EXPECT_EQ(rowText(console, 6, 1, 16), "?Redo from start");
  EXPECT_EQ(rowText(console, 7, 1, 5), "P? ok");
  EXPECT_EQ(console.cursor().row, 8);
}

TEST(LineEditorTest, TheLineHoldsAtMost255CharactersAndBeepsBeyond) {
  FakeMachine machine;
  // Two characters too many: 255 are kept and the other two beep, a 1000 and a 500 tone each time.
  machine.typeLine(std::string(257, 'x') + "\r");
  Console console(machine);
  console.moveCursor(1, 1);
  EXPECT_EQ(console.readLine(""), std::string(255, 'x'));
  EXPECT_EQ(machine.drainTones(),
            (std::vector<Tone>{{1000, 58}, {500, 58}, {1000, 58}, {500, 58}}));
}

TEST(LineEditorTest, ALongLineAtTheBottomScrollsTheScreenAndStaysWhole) {
  FakeMachine machine;
  machine.typeLine(std::string(100, 'y'));
  machine.typeKey("\r");
  Console console(machine);
  // Two scrolls while typing and a third at Enter move the start of the line from row 24 up to row
  // 21.
  console.moveCursor(24, 70);
  EXPECT_EQ(console.readLine("P"), std::string(100, 'y'));
  // "P? " at 70..72, then 8 on that row and 80 plus 12 below: two scrolls before Enter's new line.
  EXPECT_EQ(rowText(console, 21, 70, 11), "P? yyyyyyyy");
  EXPECT_EQ(rowText(console, 22, 1, 80), std::string(80, 'y'));
  EXPECT_EQ(rowText(console, 23, 1, 13), std::string(12, 'y') + " ");
}

TEST(LineEditorTest, CtrlBreakWritesBreakAndEndsTheProgram) {
  FakeMachine machine;
  machine.typeLine("ab\x03");
  Console console(machine);
  console.moveCursor(13, 30);
  try {
    console.readLine("Q");
    // FAIL returns from the test, so the checks after the handler run only when a ProgramEnd was
    // caught.
    FAIL() << "readLine returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.message, "*Break");
  }
  EXPECT_EQ(rowText(console, 14, 1, 6), "*Break");
  EXPECT_EQ(machine.silenced, 1);
}

TEST(LineEditorTest, InterpretsTheLine) {
  EXPECT_EQ(interpretLine("  \t x y  ").text, "x y");
  EXPECT_FALSE(interpretLine("  \t x y  ").redo);
  EXPECT_TRUE(interpretLine("a,").redo);
  EXPECT_EQ(interpretLine("\"q\"  ").text, "q");
  EXPECT_FALSE(interpretLine("\"q\"  ").redo);
  // Blanks may follow the closing quote, other text may not.
  EXPECT_TRUE(interpretLine("\"q\" x").redo);
}

}  // namespace
}  // namespace console
