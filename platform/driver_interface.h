// SPDX-License-Identifier: GPL-2.0-or-later
// What a sound or gamepad driver implements, and what a frontend hands the choice of drivers: the
// drivers include this and nothing of the choice (platform/devices.h), so that a driver built into
// the SDL module needs nothing from the program.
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

// A driver as the choice in platform/devices.cpp sees it: a name for messages and --version, and
// how to open it. `open` returns null when the device cannot be had, with `error` saying why in a
// few words.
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

// How a frontend opens its devices: the program's choice of drivers (platform/devices.h), handed in
// through FrontendOptions so that a frontend in a module calls nothing of the program. Each returns
// an output that works (silent, or without pads) and a line for stderr in `warning` when it could
// not have the device. Null: the frontend plays silently and reads no gamepads.
struct DeviceOpeners {
  std::unique_ptr<ToneOutput> (*tones)(const DeviceOptions&, std::string& warning) = nullptr;
  std::unique_ptr<GamepadInput> (*gamepads)(const DeviceOptions&, std::string& warning) = nullptr;
};

}  // namespace platform
