// SPDX-License-Identifier: GPL-2.0-or-later
// Silent tone output.
#include "platform/sound/silent_tones.h"

#include <algorithm>
#include <thread>

namespace platform {

void SilentTones::connect(console::ToneSource& tones) {
  tones_ = &tones;
}

void SilentTones::tonesQueued() {
  if (tones_ != nullptr) drain(*tones_);
}

void SilentTones::waitForTones(console::ToneSource& tones) {
  drain(tones);
  // A long note would hold the caller for its whole length; it asks again, and meanwhile looks
  // whether the program is to end.
  std::this_thread::sleep_until(std::min(busyUntil_, Clock::now() + kWaitLimit));
  drain(tones);
}

void SilentTones::silence() {
  busyUntil_ = Clock::now();
}

void SilentTones::drain(console::ToneSource& tones) {
  const auto now = Clock::now();
  if (busyUntil_ < now) busyUntil_ = now;
  // Take entries up to a little ahead of now, so a full queue always makes room.
  while (busyUntil_ <= now + std::chrono::milliseconds(1)) {
    auto tone = tones.takeTone();
    if (!tone) return;
    busyUntil_ += std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(tone->durationTicks * console::kMusicTickSeconds));
  }
}

}  // namespace platform
