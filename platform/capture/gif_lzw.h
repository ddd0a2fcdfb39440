// SPDX-License-Identifier: GPL-2.0-or-later
// The LZW coder of a GIF image whose pixels may each be written as one of two codes: a pixel that
// stays as the frame before showed it may be its own colour or the transparent index. The coder
// takes, pixel by pixel, whichever continues the longest string its table already holds, the
// preferred one on a tie; a coder given fixed pixels (giflib's) cannot, and takes about 5 % more
// bytes for a game.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::gif {

class LzwCoder {
 public:
  // Appends to `out` the image data of a frame (the minimum code size, the sub-blocks, the
  // terminator) for preferred.size() pixels in rows from the top: pixel i is written as
  // preferred[i] or others[i] (the same where it has one code), each below 1 << minCodeSize; the
  // preferred one where both lead as far. minCodeSize is from 2 to 8.
  void encode(std::span<const std::uint8_t> preferred,
              std::span<const std::uint8_t> others,
              int minCodeSize,
              std::string& out);

 private:
  static constexpr int kMaxCodes = 4096;
  static constexpr int kMaxSymbols = 256;

  // The deepest code below `node` whose string (after node's own) the pixels from `at` may
  // spell, and how many pixels deeper it is.
  struct Match {
    int code = -1;
    std::size_t length = 0;
  };
  Match longest(int node, std::size_t at) const;
  // The longest string from pixel `at`, its first code in `first` (its own colour or the
  // alternative, whichever leads further); nothing past the end.
  Match startAt(std::size_t at, int& first) const;
  // The longest string from pixel `at` that starts with code `first`.
  Match startWith(int first, std::size_t at) const;
  int child(int node, int symbol) const;
  void reset();
  void put(int code);

  std::span<const std::uint8_t> preferred_;
  std::span<const std::uint8_t> others_;
  int symbols_ = 0;
  int clear_ = 0;
  int next_ = 0;  // the code the next entry of the table gets
  // The table as a tree: children_[code * symbols_ + symbol], 0 for none (no entry is code 0);
  // the codes below symbols_ are the single pixels, there from the start.
  std::vector<std::uint16_t> children_;
  std::vector<std::uint16_t> used_;  // the codes whose children are set, to clear them again
  std::array<std::uint8_t, kMaxCodes> firstOf_{};  // the first pixel of each code's string
  struct Step {
    int node;
    std::size_t at;
  };
  mutable std::vector<Step> stack_;
  // The bits not yet in a byte, and the sub-block being filled.
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
  std::string block_;
  std::string* out_ = nullptr;
};

}  // namespace platform::gif
