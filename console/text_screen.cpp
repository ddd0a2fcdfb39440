// SPDX-License-Identifier: GPL-2.0-or-later
// The writing rules of the text page.
#include "console/text_screen.h"

#include <algorithm>

namespace console {

void TextScreen::clear() {
  page_.cells.fill(Cell{32, attribute()});
  cursor_.row = 1;
  cursor_.column = 1;
  changed_ = true;
}

void TextScreen::printText(std::string_view text, std::size_t extra) {
  if (cursor_.column != 1 && text.size() + extra > static_cast<std::size_t>(81 - cursor_.column)) {
    newLine();
  }
  // Row by row: the same cells and wraps as writing one character at a time, without the per-cell
  // cursor arithmetic (this is the hot path of every pass).
  const std::uint8_t attr = attribute();
  changed_ = true;
  std::size_t done = 0;
  while (done < text.size()) {
    const std::size_t room = static_cast<std::size_t>(kColumns - cursor_.column + 1);
    const std::size_t count = std::min(room, text.size() - done);
    Cell* cell = &page_.at(cursor_.row, cursor_.column);
    for (std::size_t i = 0; i < count; ++i) {
      cell[i] = Cell{static_cast<std::uint8_t>(text[done + i]), attr};
    }
    done += count;
    cursor_.column += static_cast<int>(count);
    if (cursor_.column > kColumns) newLine();
  }
}

void TextScreen::newLine() {
  changed_ = true;
  cursor_.column = 1;
  if (cursor_.row < kRows - 1) {
    ++cursor_.row;
    return;
  }
  auto rowStart = page_.cells.begin();
  std::copy(rowStart + kColumns, rowStart + (kRows - 1) * kColumns, rowStart);
  std::fill(rowStart + (kRows - 2) * kColumns, rowStart + (kRows - 1) * kColumns,
            Cell{32, attribute()});
  cursor_.row = kRows - 1;
  ++scrolls_;
}

}  // namespace console
