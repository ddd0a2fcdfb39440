// Sound and gamepads for the live frontends (terminal, window): one tone output and one gamepad
// reader that every live frontend owns and drives from its Machine methods.
#pragma once

#include <memory>
#include <string>

#include "console/machine.h"

namespace platform {

// Plays the tune player's tones. Opened once per run by a live frontend.
class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // Machine::connectTones: from now on the output pulls from `tones`.
  virtual void connect(console::ToneSource& tones) = 0;
  // Machine::tonesQueued: entries were queued while the output may be idle.
  virtual void tonesQueued() = 0;
  // Machine::waitForTones: block until an entry has been taken (or a short while has passed).
  virtual void waitForTones(console::ToneSource& tones) = 0;
  // Machine::silence: stop at once.
  virtual void silence() = 0;
};

// Reads the gamepads. pollInput of a live frontend calls poll at every frame.
class GamepadInput {
 public:
  virtual ~GamepadInput() = default;
  // Deliver stick counts and button changes since the last call.
  virtual void poll(console::InputSink& sink) = 0;
  // Focus lost (a window): centre the sticks and release the buttons.
  virtual void releaseAll(console::InputSink& sink) = 0;
};

struct DeviceOptions {
  bool sound = true;  // false: --mute, or over ssh without --sound
};

// Never null. With sound off, or when no audio device opens, a silent output that drains the queue
// at the tunes' own pace; `warning` then gets one line for stderr (empty when sound was turned off
// on purpose).
std::unique_ptr<ToneOutput> openToneOutput(const DeviceOptions& options, std::string& warning);

// Never null; without a gamepad subsystem, one that delivers nothing.
std::unique_ptr<GamepadInput> openGamepads(std::string& warning);

}  // namespace platform
