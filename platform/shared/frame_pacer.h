// SPDX-License-Identifier: GPL-2.0-or-later
// The frame pace of the live frontends: absolute deadlines one frame apart, so that no drift adds
// up, and a fresh start after a stall rather than a race to catch up.
#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace platform {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // A frame later than this is not caught up with: two frames, and never less than a quarter of a
  // second, so that a short hiccup of the machine does not change the pace.
  static Clock::duration resyncAfter(Clock::duration frame) {
    return std::max<Clock::duration>(2 * frame, std::chrono::milliseconds(250));
  }

  explicit FramePacer(double frameSeconds)
      : frame_(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(frameSeconds))),
        resync_(resyncAfter(frame_)) {}

  // The deadline of the frame about to be waited for, as seen at `now`: one frame after the last
  // one; the first, or one after a stall longer than resyncAfter, is `now` itself.
  Clock::time_point next(Clock::time_point now) {
    if (!deadline_) deadline_ = now;
    *deadline_ += frame_;
    if (now - *deadline_ > resync_) deadline_ = now;
    return *deadline_;
  }

  // A pause ended at `now` (a suspension, a minimised window, a hidden page, a wait for a key):
  // the frame waited for now ends one frame later.
  void restartAt(Clock::time_point now) {
    if (deadline_) deadline_ = now;
  }
  // The same while a wait is under way: its deadline moves to one frame from `now`.
  Clock::time_point resumeAt(Clock::time_point now) {
    deadline_ = now + frame_;
    return *deadline_;
  }

  Clock::duration frame() const { return frame_; }

 private:
  Clock::duration frame_;
  Clock::duration resync_;
  std::optional<Clock::time_point> deadline_;
};

}  // namespace platform
