// SPDX-License-Identifier: GPL-2.0-or-later
// The screen dump, built as one string.
#include "platform/shared/screen_dump.h"

#include "platform/shared/cp437.h"

namespace platform {

std::string screenDump(const console::TextPage& page, const console::CursorState& cursor) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Five bytes a cell: up to three for a glyph in UTF-8 and two for its attribute digits. This is
  // only a size hint, as the string grows when it needs more.
  out.reserve(console::kCells * 5 + 64);
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const std::uint8_t code = page.at(row, column).code;
      if (code == 0 || code == 32) {
        out += ' ';
      } else {
        out += cp437ToUtf8(code);
      }
    }
    out += '\n';
  }
  out += "--\n";
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const std::uint8_t attr = page.at(row, column).attr;
      // High half first, so 0x1F reads "1F". Nothing separates the cells, so the attribute of
      // column c starts 2 * (c - 1) characters into its line.
      out += kDigits[attr >> 4];
      out += kDigits[attr & 15];
    }
    out += '\n';
  }
  out += "cursor ";
  out += std::to_string(cursor.row);
  out += ' ';
  out += std::to_string(cursor.column);
  out += '\n';
  return out;
}

}  // namespace platform
