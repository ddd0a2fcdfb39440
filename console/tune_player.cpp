// SPDX-License-Identifier: GPL-2.0-or-later
// The note queue.
#include "console/tune_player.h"

namespace console {

bool TunePlayer::tryQueue(const Tone& tone) {
  std::lock_guard lock(mutex_);
  if (count_ == kCapacity) return false;
  // The free slot lies count_ places after the oldest entry, wrapping at the end: first_ 250 with
  // 10 queued gives slot 4.
  entries_[(first_ + count_) % kCapacity] = tone;
  ++count_;
  return true;
}

void TunePlayer::clear() {
  std::lock_guard lock(mutex_);
  first_ = 0;
  count_ = 0;
}

std::size_t TunePlayer::queued() const {
  std::lock_guard lock(mutex_);
  return count_;
}

// Takes the oldest entry, or returns nothing at once when the queue is empty.
std::optional<Tone> TunePlayer::takeTone() {
  std::lock_guard lock(mutex_);
  if (count_ == 0) return std::nullopt;
  Tone tone = entries_[first_];
  first_ = (first_ + 1) % kCapacity;
  --count_;
  return tone;
}

}  // namespace console
