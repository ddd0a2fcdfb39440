// SPDX-License-Identifier: GPL-2.0-or-later
// GIF's variable-length LZW with a table of 4096 codes, cleared when full, as every decoder
// expects; the choice between a pixel's two codes is made by searching the table's tree for the
// deepest string the coming pixels may spell.
#include "platform/capture/gif_lzw.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace platform::gif {

int LzwCoder::child(int node, int symbol) const {
  return children_[static_cast<std::size_t>(node) * static_cast<std::size_t>(symbols_) +
                   static_cast<std::size_t>(symbol)];
}

LzwCoder::Match LzwCoder::longest(int node, std::size_t at) const {
  Match best{node, 0};
  stack_.clear();
  stack_.push_back({node, at});
  while (!stack_.empty()) {
    const Step step = stack_.back();
    stack_.pop_back();
    if (step.at - at > best.length) best = {step.node, step.at - at};
    if (step.at == preferred_.size()) continue;
    // The preferred code last, so that it is searched first and wins a tie.
    const int preferred = preferred_[step.at];
    const int other = others_[step.at];
    if (other != preferred) {
      if (const int next = child(step.node, other); next != 0)
        stack_.push_back({next, step.at + 1});
    }
    if (const int next = child(step.node, preferred); next != 0)
      stack_.push_back({next, step.at + 1});
  }
  return best;
}

LzwCoder::Match LzwCoder::startWith(int first, std::size_t at) const {
  const Match match = longest(first, at + 1);
  return {match.code, match.length + 1};
}

LzwCoder::Match LzwCoder::startAt(std::size_t at, int& first) const {
  if (at >= preferred_.size()) return {};
  first = preferred_[at];
  Match match = longest(first, at + 1);
  if (others_[at] != first) {
    const Match other = longest(others_[at], at + 1);
    if (other.length > match.length) {
      match = other;
      first = others_[at];
    }
  }
  return {match.code, match.length + 1};
}

void LzwCoder::reset() {
  for (std::uint16_t code : used_) {
    std::fill_n(children_.begin() + static_cast<std::ptrdiff_t>(code) * symbols_, symbols_, 0);
  }
  used_.clear();
  next_ = clear_ + 2;
}

void LzwCoder::put(int code) {
  // As wide as the highest code the decoder's table may hold once it has read this one.
  const int width =
      std::min(12, static_cast<int>(std::max(std::bit_width(static_cast<unsigned>(next_ - 1)),
                                             std::bit_width(static_cast<unsigned>(clear_)))));
  bits_ |= static_cast<std::uint32_t>(code) << bitCount_;
  bitCount_ += width;
  while (bitCount_ >= 8) {
    block_.push_back(static_cast<char>(bits_ & 255));
    bits_ >>= 8;
    bitCount_ -= 8;
    if (block_.size() == 255) {
      out_->push_back(static_cast<char>(255));
      *out_ += block_;
      block_.clear();
    }
  }
}

void LzwCoder::encode(std::span<const std::uint8_t> preferred,
                      std::span<const std::uint8_t> others,
                      int minCodeSize,
                      std::string& out) {
  if (minCodeSize < 2 || minCodeSize > 8 || others.size() != preferred.size())
    throw std::invalid_argument("LZW: bad arguments");
  preferred_ = preferred;
  others_ = others;
  symbols_ = 1 << minCodeSize;
  clear_ = symbols_;
  const std::size_t tableSize =
      static_cast<std::size_t>(kMaxCodes) * static_cast<std::size_t>(symbols_);
  if (children_.size() != tableSize) {
    children_.assign(tableSize, 0);
    used_.clear();
  }
  reset();
  for (int symbol = 0; symbol < symbols_; ++symbol)
    firstOf_[static_cast<std::size_t>(symbol)] = static_cast<std::uint8_t>(symbol);
  bits_ = 0;
  bitCount_ = 0;
  block_.clear();
  out_ = &out;

  out.push_back(static_cast<char>(minCodeSize));
  put(clear_);
  std::size_t at = 0;
  int first = 0;
  Match match = startAt(at, first);
  while (match.code >= 0) {
    const int code = match.code;
    at += match.length;
    put(code);
    if (at == preferred.size()) {
      ++next_;  // the decoder counts the last code as if it made an entry
      break;
    }
    Match next = startAt(at, first);
    if (next_ >= kMaxCodes - 1) {
      // The table is full: start a new one, as giflib does.
      put(clear_);
      reset();
      next = startWith(first, at);
    } else {
      // The string just written and the next one's first pixel, which it cannot be followed by
      // in the table (else the match would have gone on).
      children_[static_cast<std::size_t>(code) * static_cast<std::size_t>(symbols_) +
                static_cast<std::size_t>(first)] = static_cast<std::uint16_t>(next_);
      used_.push_back(static_cast<std::uint16_t>(code));
      firstOf_[static_cast<std::size_t>(next_)] = firstOf_[static_cast<std::size_t>(code)];
      ++next_;
      // Again, when the new entry may be the next string itself (it starts as the next one does).
      if (firstOf_[static_cast<std::size_t>(code)] == first) next = startWith(first, at);
    }
    match = next;
  }
  put(clear_ + 1);
  if (bitCount_ > 0) block_.push_back(static_cast<char>(bits_ & 255));
  if (!block_.empty()) {
    out.push_back(static_cast<char>(block_.size()));
    out += block_;
  }
  out.push_back(0);
  block_.clear();
}

}  // namespace platform::gif
