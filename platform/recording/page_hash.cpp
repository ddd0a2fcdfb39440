// SPDX-License-Identifier: GPL-2.0-or-later
// FNV-1a over the text page.
#include "platform/recording/page_hash.h"

namespace platform {

// Folds each cell's code and then its attribute into a 64-bit value by xor and wrapping multiply,
// and turns such a value into fixed-width hex.
std::uint64_t pageHash(const console::TextPage& page) {
  constexpr std::uint64_t kOffsetBasis = 0xCBF29CE484222325u;
  constexpr std::uint64_t kPrime = 0x100000001B3u;
  std::uint64_t hash = kOffsetBasis;
  for (const console::Cell& cell : page.cells) {
    hash = (hash ^ cell.code) * kPrime;
    hash = (hash ^ cell.attr) * kPrime;
  }
  return hash;
}

std::string hashText(std::uint64_t hash) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(16, '0');
  // Filled from the last digit back, so leading zeros stay: 0x1F gives fourteen zeros, then 1F.
  for (int i = 15; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[hash & 15];
    hash >>= 4;
  }
  return text;
}

}  // namespace platform
