// SPDX-License-Identifier: GPL-2.0-or-later
// Takes a fuzzer's bytes apart into small numbers and byte strings, the same way in every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return pos_ >= bytes_.size(); }
  // The next byte, 0 once the input is used up.
  std::uint8_t byte() { return empty() ? 0 : static_cast<std::uint8_t>(bytes_[pos_++]); }
  // Up to `count` next bytes (fewer at the end of the input).
  std::string_view take(std::size_t count) {
    const std::string_view out = bytes_.substr(pos_ < bytes_.size() ? pos_ : bytes_.size(), count);
    pos_ += out.size();
    return out;
  }
  std::string_view rest() { return take(bytes_.size()); }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace fuzz
