// SPDX-License-Identifier: GPL-2.0-or-later
// Sound and gamepads for the live frontends (terminal, window): the interfaces every driver
// implements, and the one place that chooses which driver runs (devices.cpp).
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
  // Machine::disconnectTones: once this returns, the source is never touched again, and none is
  // connected again (a later connect or waitForTones leaves the output without one).
  virtual void disconnect() = 0;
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
  // As poll, while the line editor waits for the answer to the question: besides, every press of
  // a pad's button that answers it since the last call is typed into the sink as the keys of
  // questionKeys (platform/shared/question_pad.h). True when a pad typed anything.
  virtual bool pollQuestion(console::InputSink& sink) = 0;
  // Focus lost (a window): centre the sticks and release the buttons.
  virtual void releaseAll(console::InputSink& sink) = 0;
};

// The gamepads of a build or a run without any: nothing is ever delivered.
class NoGamepads final : public GamepadInput {
 public:
  void poll(console::InputSink&) override {}
  bool pollQuestion(console::InputSink&) override { return false; }
  void releaseAll(console::InputSink&) override {}
};

// Which drivers a frontend wants first: the terminal the system's own (light: no SDL in the
// process), the window SDL's (already loaded for the window itself).
enum class DriverFamily { kSystem, kSdl };

struct DeviceOptions {
  bool sound = true;  // false: --mute, or over ssh without --sound
  DriverFamily family = DriverFamily::kSystem;
};

// A driver as the choice in devices.cpp sees it: a name for messages and --version, and how to open
// it. `open` returns null when the device cannot be had, with `error` saying why in a few words.
struct ToneDriver {
  const char* name;
  DriverFamily family;
  std::unique_ptr<ToneOutput> (*open)(std::string& error);
};
struct GamepadDriver {
  const char* name;
  DriverFamily family;
  std::unique_ptr<GamepadInput> (*open)(std::string& error);
};

// Never null. Tries the built-in drivers of options.family in order (the other family's when this
// build has none of it); with sound off, or when none opens, a silent output that drains the queue
// at the tunes' own pace. `warning` then gets one line for stderr (empty when sound was turned off
// on purpose).
std::unique_ptr<ToneOutput> openToneOutput(const DeviceOptions& options, std::string& warning);

// Never null; the same choice for the gamepads, and NoGamepads when none opens.
std::unique_ptr<GamepadInput> openGamepads(const DeviceOptions& options, std::string& warning);

// The names of the drivers built in, for --version: "ALSA, SDL" (or "none").
std::string toneDriverNames();
std::string gamepadDriverNames();

}  // namespace platform
