// SPDX-License-Identifier: GPL-2.0-or-later
// The tune player's note queue, shared between the game (which queues) and the audio side (which
// takes tones out, possibly from its own thread).
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>

#include "console/machine.h"

namespace console {

// The lock between the console's thread and a frontend's audio thread. A build without threads (the
// browser's) has no other thread to keep out, and std::mutex there would only link in the C++
// library's error messages (with printf) for a lock that cannot fail.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
struct TuneLock {
  void lock() {}
  void unlock() {}
};
#else
using TuneLock = std::mutex;
#endif

class TunePlayer final : public ToneSource {
 public:
  static constexpr std::size_t kCapacity = 256;

  // Queues one entry; false when the queue is full (the caller waits and tries again).
  bool tryQueue(const Tone& tone);
  // Drops everything queued (the end of the program).
  void clear();
  std::size_t queued() const;

  std::optional<Tone> takeTone() override;

 private:
  mutable TuneLock mutex_;
  std::array<Tone, kCapacity> entries_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

}  // namespace console
