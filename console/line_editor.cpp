// SPDX-License-Identifier: GPL-2.0-or-later
// The line editor's keys and the reading of the answer.
#include "console/line_editor.h"

#include "console/scan_codes.h"

namespace console {
namespace {

// Scan codes of the keys the editor knows, as the second byte of their key text.
constexpr char kHome = scan::kHome, kLeft = scan::kLeft, kRight = scan::kRight, kEnd = scan::kEnd,
               kIns = scan::kInsert, kDel = scan::kDelete, kCtrlEnd = scan::kCtrlEnd;

}  // namespace

// The line begins wherever the screen's cursor stands at construction, so a prompt must be printed
// first. The scroll count taken here is the baseline from which positionOf later works out how far
// the line has moved up.
LineEditor::LineEditor(TextScreen& screen)
    : screen_(screen),
      startRow_(screen.cursor().row),
      startColumn_(screen.cursor().column),
      scrollsSeen_(screen.scrolls()) {}

// Two-byte keys starting with 0 are told apart by their scan code, all others by their first byte
// alone. Left, Right or Backspace at the end of its range does nothing and does not beep.
LineEditor::Outcome LineEditor::handleKey(std::string_view key, bool& beep) {
  beep = false;
  if (key.empty()) return Outcome::kEditing;
  if (key.size() == 2 && key[0] == '\0') {
    // Taken before the edit so that redrawFrom can blank the cells the line gives up: Ctrl-End at
    // index 1 of "ABCD" leaves length 1, and cells 1 to 3 become spaces.
    const std::size_t oldLength = line_.size();
    switch (key[1]) {
      case kLeft:
        insert_ = false;
        if (cursor_ > 0) placeCursor(--cursor_);
        break;
      case kRight:
        insert_ = false;
        if (cursor_ < line_.size()) placeCursor(++cursor_);
        break;
      case kEnd:
        insert_ = false;
        placeCursor(cursor_ = line_.size());
        break;
      case kCtrlEnd:
        insert_ = false;
        line_.erase(cursor_);
        redrawFrom(cursor_, oldLength);
        break;
      case kIns:
        insert_ = !insert_;
        break;
      case kDel:
        if (cursor_ < line_.size()) {
          line_.erase(cursor_, 1);
          redrawFrom(cursor_, oldLength);
        }
        break;
      case kHome:
      default:
        beep = true;
        break;
    }
    return Outcome::kEditing;
  }
  const char code = key[0];
  switch (code) {
    case 3:
      return Outcome::kBreak;
    case 13:
      insert_ = false;
      return Outcome::kEnter;
    case 8:
      if (cursor_ > 0) {
        const std::size_t oldLength = line_.size();
        line_.erase(--cursor_, 1);
        redrawFrom(cursor_, oldLength);
      }
      return Outcome::kEditing;
    case 27: {
      insert_ = false;
      const std::size_t oldLength = line_.size();
      line_.clear();
      cursor_ = 0;
      redrawFrom(0, oldLength);
      return Outcome::kEditing;
    }
    default:
      break;
  }
  // The cast keeps codes 128 to 255 from counting as control codes where char is signed. Tab
  // enters the line as one character in one cell.
  if (static_cast<unsigned char>(code) < 32 && code != 9) {
    beep = true;
    return Outcome::kEditing;
  }
  insertAt(cursor_, code, beep);
  return Outcome::kEditing;
}

// Overwriting still works in a full line because its length stays the same; only a character that
// would lengthen it past kMaxLength beeps.
void LineEditor::insertAt(std::size_t index, char code, bool& beep) {
  const std::size_t oldLength = line_.size();
  if (!insert_ && index < line_.size()) {
    line_[index] = code;
  } else if (line_.size() < kMaxLength) {
    line_.insert(index, 1, code);
  } else {
    beep = true;
    return;
  }
  // Must precede the redraw, which ends by placing the screen's cursor at cursor_.
  ++cursor_;
  redrawFrom(index, oldLength);
}

void LineEditor::moveToEnd() {
  cursor_ = line_.size();
  placeCursor(cursor_);
}

// Expects line_ and cursor_ to be already updated.
void LineEditor::redrawFrom(std::size_t index, std::size_t oldLength) {
  const std::size_t end = std::max(line_.size(), oldLength);
  for (std::size_t i = index; i < end; ++i) {
    int row = 0, column = 0;
    if (!positionOf(i, row, column)) break;
    screen_.moveCursor(row, column);
    const auto code = i < line_.size() ? static_cast<std::uint8_t>(line_[i]) : std::uint8_t{32};
    // Written in place: the cursor is set for each cell, so no wrap or scroll comes from here.
    screen_.putCharInPlace(code);
  }
  placeCursor(cursor_);
}

void LineEditor::placeCursor(std::size_t index) {
  int row = 0, column = 0;
  if (positionOf(index, row, column)) {
    screen_.moveCursor(row, column);
  } else {
    screen_.moveCursor(kRows, kColumns);
  }
}

bool LineEditor::positionOf(std::size_t index, int& row, int& column) {
  // Follow the line up when something scrolled the screen since the editor last looked.
  const std::uint64_t scrolls = screen_.scrolls();
  // A line on the bottom row stays put, since only the rows above it scroll. Elsewhere, a start on
  // row 20 becomes 18 after two scrolls.
  if (startRow_ < kRows) startRow_ -= static_cast<int>(scrolls - scrollsSeen_);
  scrollsSeen_ = scrolls;
  // With 80 columns, start column 3 and index 80 give linear 82: one row down, column 3.
  const std::size_t linear = static_cast<std::size_t>(startColumn_ - 1) + index;
  row = startRow_ + static_cast<int>(linear / kColumns);
  column = static_cast<int>(linear % kColumns) + 1;
  if (startRow_ == kRows) return row == kRows;  // a line on row 25 cannot grow downwards
  while (row > kRows - 1) {
    // The line reaches past row 24: rows 1..24 scroll up, as typing there would make them.
    screen_.moveCursor(kRows - 1, 1);
    screen_.newLine();
    --startRow_;
    --row;
    // The scroll just made is already in startRow_; without this the next call would subtract it
    // again.
    scrollsSeen_ = screen_.scrolls();
  }
  return row >= 1;
}

LineAnswer interpretLine(std::string_view line) {
  std::size_t begin = 0;
  while (begin < line.size() && (line[begin] == ' ' || line[begin] == '\t'))
    ++begin;
  line.remove_prefix(begin);
  LineAnswer answer;
  if (!line.empty() && line.front() == '"') {
    const std::size_t close = line.find('"', 1);
    // Without a closing quote the rest of the line is the answer, trailing spaces included, and
    // redo stays false.
    if (close == std::string_view::npos) {
      answer.text = std::string(line.substr(1));
      return answer;
    }
    answer.text = std::string(line.substr(1, close - 1));
    for (char c : line.substr(close + 1)) {
      if (c != ' ') answer.redo = true;
    }
    return answer;
  }
  const std::size_t comma = line.find(',');
  answer.redo = comma != std::string_view::npos;
  // With no comma, npos makes substr take the whole line. "YES ,NO" gives "YES" with redo set.
  std::string_view text = line.substr(0, comma);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  answer.text = std::string(text);
  return answer;
}

}  // namespace console
