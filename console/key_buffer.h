// SPDX-License-Identifier: GPL-2.0-or-later
// The key buffer: the keys typed and not yet read, oldest first.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// Holds 15 keys, as the PC's did; a key typed into a full buffer is dropped, which also bounds the
// lag when a terminal's key repeat outruns the game.
class KeyBuffer {
 public:
  static constexpr std::size_t kCapacity = 15;

  void push(std::string_view key) {
    if (key.empty() || key.size() > 2 || count_ == kCapacity) return;
    Key& slot = keys_[(first_ + count_) % kCapacity];
    slot.size = static_cast<unsigned char>(key.size());
    slot.bytes[0] = key[0];
    slot.bytes[1] = key.size() > 1 ? key[1] : '\0';
    ++count_;
  }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  // The oldest key, taken out; empty when none waits.
  std::string take() {
    if (count_ == 0) return {};
    const Key& key = keys_[first_];
    std::string text(key.bytes, key.size);
    first_ = (first_ + 1) % kCapacity;
    --count_;
    return text;
  }

 private:
  struct Key {
    char bytes[2];
    unsigned char size;
  };
  std::array<Key, kCapacity> keys_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

}  // namespace console
