// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzzes the line editor through readLine: random keys typed from a random place on the screen.
//
// Input: the cursor's row and column, a prompt's length and its bytes, then keys: a byte 0 takes
// the next byte as a scan code, any other byte is that character. Each Enter ends one readLine and
// the next one starts where the cursor is; the end of the input ends the program.
#include <cstdint>
#include <optional>
#include <string>

#include "console/console.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// A machine whose keys come from the fuzzer's input, one per wait, and whose every picture is
// checked.
class KeysFromInput final : public console::Machine {
 public:
  explicit KeysFromInput(fuzz::Input& input) : input_(input) {}

  console::TimeOfDay startTime() override { return {}; }
  void present(const console::TextPage&, const console::CursorState& cursor, int border) override {
    FUZZ_CHECK(cursor.row >= 1 && cursor.row <= console::kRows);
    FUZZ_CHECK(cursor.column >= 1 && cursor.column <= console::kColumns);
    FUZZ_CHECK(border >= 0 && border <= 15);
  }
  void waitFrame() override {}
  void pollInput(console::InputSink&, std::int64_t) override {}
  void waitInput(console::InputSink& sink, std::int64_t) override {
    if (input_.empty()) {
      sink.endRequested(console::EndKind::kStop, 99, "out of keys");
      return;
    }
    const std::uint8_t first = input_.byte();
    if (first == 0) {
      const char key[2] = {'\0', static_cast<char>(input_.byte())};
      sink.keyTyped(std::string_view(key, 2));
    } else {
      const char key = static_cast<char>(first);
      sink.keyTyped(std::string_view(&key, 1));
    }
  }
  // The beeps fill the note queue; nothing plays them, so make room by hand.
  void waitForTones(console::ToneSource& tones) override { tones.takeTone(); }

 private:
  fuzz::Input& input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const int row = input.byte() % console::kRows + 1;
  const int column = input.byte() % console::kColumns + 1;
  const std::string prompt(input.take(input.byte() % 100));
  KeysFromInput machine(input);
  console::Console con(machine);
  con.moveCursor(row, column);
  try {
    for (;;) {
      const std::string answer = con.readLine(prompt);
      FUZZ_CHECK(answer.size() <= 255);
      for (char c : answer)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 || c == '\t');
      FUZZ_CHECK(!con.cursor().visible);
      const console::CursorState cursor = con.cursor();
      FUZZ_CHECK(cursor.row >= 1 && cursor.row <= console::kRows);
      FUZZ_CHECK(cursor.column >= 1 && cursor.column <= console::kColumns);
    }
  } catch (const console::ProgramEnd& end) {
    // Ctrl-Break ("*Break", status 0) or the end of the keys.
    FUZZ_CHECK(end.status == 0 || end.status == 99);
  }
  return 0;
}
