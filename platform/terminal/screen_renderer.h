// SPDX-License-Identifier: GPL-2.0-or-later
// Brings a terminal from the page it shows to the next one, writing only the cells that changed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/text_page.h"
#include "platform/terminal/terminal_style.h"

namespace platform {

// The terminal's strings for the cursor.
struct CursorStrings {
  // 0-based, as terminfo's cup; the same arguments always give the same string.
  std::function<std::string(int row, int column)> moveTo;
  std::string show;  // cnorm
  std::string hide;  // civis
};

// Keeps what the terminal shows, so that each render writes only the difference: cursor moves
// between runs of changed cells (or the unchanged cells themselves, when that is shorter), style
// changes only where the attribute changes, and the UTF-8 glyph of each changed cell.
class ScreenRenderer {
 public:
  ScreenRenderer(AttributeStyle style, CursorStrings cursor);

  // The terminal no longer shows what was drawn (cleared, resized, handed to the shell and back);
  // the next render draws every cell and sets style and cursor anew.
  void invalidate();
  // Something else was written outside the page's cells (a note): the cells stand, but the next
  // render sets style and cursor position anew.
  void lostTrack() {
    attr_.reset();
    position_.reset();
  }
  // Terminals that scroll when their bottom-right cell is written (auto-margins without the
  // newline glitch), exactly as large as the rows shown: leave the last shown cell alone.
  void setSkipLastCell(bool skip) { skipLastCell_ = skip; }
  // Draw only the top `rows` rows (1..25) from now on; a change draws everything anew.
  void setRows(int rows);

  // Appends what shows `page` with the cursor as given (placed and shown only while visible).
  void render(const console::TextPage& page, const console::CursorState& cursor, std::string& out);

  const AttributeStyle& style() const { return style_; }

 private:
  struct Position {
    int row = 0;
    int column = 0;
    friend bool operator==(const Position&, const Position&) = default;
  };
  void moveTo(Position to, const console::TextPage& page, std::string& out);
  // The cursor address of a cell, formatted once.
  const std::string& address(Position at);

  AttributeStyle style_;
  CursorStrings cursor_;
  std::array<std::string, console::kCells> addresses_;
  bool skipLastCell_ = false;
  int rows_ = console::kRows;

  bool valid_ = false;  // shown_ is what the terminal shows
  std::array<console::Cell, console::kCells> shown_{};
  std::optional<std::uint8_t> attr_;  // the terminal's current style
  std::optional<Position> position_;  // where the terminal's cursor is, when known
  std::optional<bool> cursorShown_;
};

}  // namespace platform
