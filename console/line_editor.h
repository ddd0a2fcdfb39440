// SPDX-License-Identifier: GPL-2.0-or-later
// The line editor of readLine: the keys that edit a line on the screen, and what the line means.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/text_screen.h"

namespace console {

class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  enum class Outcome {
    kEditing,  // go on
    kEnter,    // the line is complete
    kBreak,    // Ctrl-Break
  };

  // Edits a line that starts at the screen's cursor.
  explicit LineEditor(TextScreen& screen);

  // One key as pollKey gives it. Sets `beep` when the key has no use here or the line is full.
  Outcome handleKey(std::string_view key, bool& beep);

  const std::string& line() const { return line_; }
  // Ins turns it on; moving the cursor or erasing turns it off.
  bool insertMode() const { return insert_; }
  // Puts the cursor right behind the line's last character (before the new line of Enter).
  void moveToEnd();

 private:
  void insertAt(std::size_t index, char code, bool& beep);
  void redrawFrom(std::size_t index, std::size_t oldLength);
  void placeCursor(std::size_t index);
  // The screen position of character `index`, scrolling rows 1..24 when the line grows past row 24.
  bool positionOf(std::size_t index, int& row, int& column);

  TextScreen& screen_;
  int startRow_;
  int startColumn_;
  std::uint64_t scrollsSeen_;
  std::string line_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
};

// What the typed line gives: leading spaces and tabs and trailing spaces dropped; a line that
// begins with a double quote gives the text up to the next one, unchanged. `redo` when anything but
// blanks follows that result (a comma, or text after the closing quote).
struct LineAnswer {
  std::string text;
  bool redo = false;
};
LineAnswer interpretLine(std::string_view line);

}  // namespace console
