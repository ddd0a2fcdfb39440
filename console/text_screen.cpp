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

void TextScreen::blankRow25() {
  const Cell blank{32, attribute()};
  for (int column = 1; column <= kColumns; ++column) page_.at(kRows, column) = blank;
  changed_ = true;
}

void TextScreen::printText(std::string_view text, std::size_t extra) {
  if (cursor_.column != 1 && text.size() + extra > static_cast<std::size_t>(81 - cursor_.column)) {
    newLine();
  }
  for (char c : text) putChar(static_cast<std::uint8_t>(c));
  changed_ = true;
}

void TextScreen::putChar(std::uint8_t code) {
  page_.at(cursor_.row, cursor_.column) = Cell{code, attribute()};
  changed_ = true;
  if (++cursor_.column > kColumns) newLine();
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
