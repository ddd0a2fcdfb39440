// SPDX-License-Identifier: GPL-2.0-or-later
// The text page with its current colours, its cursor and the PC's rules for writing text.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/text_page.h"

namespace console {

class TextScreen {
 public:
  TextScreen() { clear(); }

  // Colours are checked by the caller: foreground 0..31, background 0..15, border 0..15.
  void setForeground(int value) { foreground_ = value; }
  void setBackground(int value) { background_ = value; }
  void setBorder(int value) {
    changed_ = changed_ || border_ != value;
    border_ = value;
  }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  int border() const { return border_; }
  std::uint8_t attribute() const { return attributeFor(foreground_, background_); }

  // All 25 rows become spaces in the current attribute; the cursor goes to 1, 1.
  void clear();
  // 1..25, 1..80; checked by the caller.
  void moveCursor(int row, int column) {
    cursor_.row = row;
    cursor_.column = column;
    changed_ = true;
  }
  void showCursor(bool visible) {
    changed_ = changed_ || cursor_.visible != visible;
    cursor_.visible = visible;
  }
  void showInsertMode(bool insert) {
    changed_ = changed_ || cursor_.insert != insert;
    cursor_.insert = insert;
  }

  // Writes text: first a new line when it is longer than 81 - column and the cursor is not in
  // column 1 (`extra` counts characters the caller adds after it, such as a number's trailing
  // blank), then each character at the cursor.
  void printText(std::string_view text, std::size_t extra = 0);
  // One character at the cursor with the current attribute; the cursor stays where it is.
  void putCharInPlace(std::uint8_t code) {
    page_.at(cursor_.row, cursor_.column) = Cell{code, attribute()};
    changed_ = true;
  }
  // Column 1 of the next row; from row 24 or 25, rows 1..24 scroll up instead (row 25 never
  // scrolls) and the cursor goes to row 24, column 1.
  void newLine();

  const TextPage& page() const { return page_; }
  CursorState cursor() const { return cursor_; }
  // Rows 1..24 have scrolled this many times since start (the line editor follows its line up).
  std::uint64_t scrolls() const { return scrolls_; }

  // The next takeChanged() answers true: the page is to be shown again as it is.
  void markChanged() { changed_ = true; }
  // Whether the page, cursor or border changed since the last takeChanged().
  bool takeChanged() {
    bool was = changed_;
    changed_ = false;
    return was;
  }

 private:
  TextPage page_;
  CursorState cursor_;
  int foreground_ = 7;
  int background_ = 0;
  int border_ = 0;
  std::uint64_t scrolls_ = 0;
  bool changed_ = true;
};

}  // namespace console
