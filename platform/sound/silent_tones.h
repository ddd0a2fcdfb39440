// SPDX-License-Identifier: GPL-2.0-or-later
// A tone output with no device: it takes the queued tones at their own pace and sounds nothing, so
// that a full queue drains as it would with sound.
#pragma once

#include <chrono>
#include <mutex>

#include "platform/driver_interface.h"

namespace platform {

class SilentTones final : public ToneOutput {
 public:
  void connect(console::ToneSource& tones) override;
  void disconnect() override { tones_ = nullptr; }
  void tonesQueued() override;
  void waitForTones(console::ToneSource& tones) override;
  void silence() override;

 private:
  using Clock = std::chrono::steady_clock;
  // waitForTones gives up after this long, as the outputs with a device do.
  static constexpr auto kWaitLimit = std::chrono::milliseconds(20);
  // Takes every entry whose time has come; `busyUntil_` is when the last taken entry ends.
  void drain(console::ToneSource& tones);

  console::ToneSource* tones_ = nullptr;
  Clock::time_point busyUntil_{};
};

}  // namespace platform
