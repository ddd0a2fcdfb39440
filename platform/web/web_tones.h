// SPDX-License-Identifier: GPL-2.0-or-later
// The tune player's tones on Web Audio: square waves scheduled back to back on the audio clock.
#pragma once

#include "platform/driver_interface.h"

namespace platform::web {

// Pulls tones from the tune player a little ahead of time and schedules each on the audio clock
// right where the previous one ends, so that the tunes keep the music tick's timing however late
// the page's timers fire. Before the page may make sound (no key pressed yet) the tones are taken
// at their own pace and dropped, so a full queue drains as it would with sound.
class WebTones final : public ToneOutput {
 public:
  void connect(console::ToneSource& tones) override;
  void disconnect() override { tones_ = nullptr; }
  void tonesQueued() override;
  void waitForTones(console::ToneSource& tones) override;
  void silence() override;

  // Takes and schedules every tone that starts within the lookahead. Called at every frame and
  // while the program waits, so that a long tune keeps playing.
  void pump();
  // Whether a tone taken is still sounding, so that the next must be scheduled soon.
  bool busy() { return tones_ != nullptr && busyUntil_ > now(); }

 private:
  // Seconds on the clock the tones are timed by: the audio clock once sound may be made, the
  // page's clock before.
  double now();

  console::ToneSource* tones_ = nullptr;
  bool onAudioClock_ = false;
  double busyUntil_ = 0;  // where the last tone taken ends, on the current clock
};

}  // namespace platform::web
