// SPDX-License-Identifier: GPL-2.0-or-later
// The diffing renderer of the terminal frontend.
#include "platform/terminal/screen_renderer.h"

#include <algorithm>

#include "platform/shared/cp437.h"

namespace platform {

ScreenRenderer::ScreenRenderer(AttributeStyle style, CursorStrings cursor)
    : style_(std::move(style)), cursor_(std::move(cursor)) {}

// Emptying the optionals is what forces output: an empty one equals no value, so the comparisons
// in moveTo and render all find a difference.
void ScreenRenderer::invalidate() {
  valid_ = false;
  attr_.reset();
  position_.reset();
  cursorShown_.reset();
}

void ScreenRenderer::setRows(int rows) {
  rows = std::clamp(rows, 1, console::kRows);
  // The frontend calls this before each frame it shows, so without the early return every frame
  // would be drawn in full.
  if (rows == rows_) return;
  rows_ = rows;
  invalidate();
}

const std::string& ScreenRenderer::address(Position at) {
  std::string& cached =
      addresses_[static_cast<std::size_t>(at.row * console::kColumns + at.column)];
  // An empty string marks a cell whose address has not been formatted yet.
  if (cached.empty()) cached = cursor_.moveTo(at.row, at.column);
  return cached;
}

// Moves the terminal's cursor to `to`. On the same row, a short stretch of unchanged cells in the
// current style is cheaper to write again than a cursor address.
void ScreenRenderer::moveTo(Position to, const console::TextPage& page, std::string& out) {
  if (position_ == to) return;
  const std::string& jump = address(to);
  // The gap may be rewritten from `page` because render goes left to right and has already found
  // those cells equal to shown_.
  if (valid_ && attr_ && position_ && position_->row == to.row && position_->column < to.column) {
    std::size_t bytes = 0;
    bool sameStyle = true;
    for (int column = position_->column; column < to.column && sameStyle; ++column) {
      const console::Cell& cell = page.at(to.row + 1, column + 1);
      sameStyle = cell.attr == *attr_;
      bytes += cp437ToUtf8(cell.code).size();
    }
    // A tie goes to the glyphs: two box-drawing characters of 3 bytes each replace a 6-byte
    // address such as ESC [5;9H.
    if (sameStyle && bytes <= jump.size()) {
      for (int column = position_->column; column < to.column; ++column)
        out += cp437ToUtf8(page.at(to.row + 1, column + 1).code);
      position_ = to;
      return;
    }
  }
  out += jump;
  position_ = to;
}

void ScreenRenderer::render(const console::TextPage& page,
                            const console::CursorState& cursor,
                            std::string& out) {
  // Counted from rows_, not the page: with 24 rows of 80 columns it is 1919.
  const auto lastCell = static_cast<std::size_t>(rows_ * console::kColumns - 1);
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < console::kColumns; ++column) {
      const auto index = static_cast<std::size_t>(row * console::kColumns + column);
      const console::Cell& cell = page.cells[index];
      if (valid_ && shown_[index] == cell) continue;
      if (skipLastCell_ && index == lastCell) continue;
      // This must come before the style change, since the gap cells moveTo may write are matched
      // against attr_, the style still in force.
      moveTo({row, column}, page, out);
      style_.transition(attr_, cell.attr, out);
      attr_ = cell.attr;
      out += cp437ToUtf8(cell.code);
      shown_[index] = cell;
      // After the last column the cursor waits at the margin in a state terminals disagree on.
      if (column + 1 < console::kColumns)
        position_ = Position{row, column + 1};
      else
        position_.reset();
    }
  }
  valid_ = true;
  if (cursor.visible) {
    // From 1-based to 0-based, held within the rows drawn: row 30 with 25 rows shown becomes 24.
    const Position at{std::clamp(cursor.row, 1, rows_) - 1,
                      std::clamp(cursor.column, 1, console::kColumns) - 1};
    // The cursor is placed after the cells, because writing them moves it.
    if (position_ != at) out += address(at);
    position_ = at;
    if (cursorShown_ != true) out += cursor_.show;
    cursorShown_ = true;
  } else if (cursorShown_ != false) {
    out += cursor_.hide;
    cursorShown_ = false;
  }
}

}  // namespace platform
