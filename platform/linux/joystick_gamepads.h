// Gamepads through the Linux joystick interface (/dev/input/js0 .. js3), seen as the game port's
// two joysticks.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/devices.h"

namespace platform {

// Reads js_event records without blocking at every poll: axes 0 and 1 are the stick, axes 6 and 7
// the d-pad (a hat), buttons 0..3 south, east, west, north; Start and Back (Select) as the
// device's button map names them, for the question. The first pad found is joystick A, the
// second B; a pad keeps its joystick while it stays plugged in, and one that goes away leaves its
// joystick centred with the buttons up. Devices `pathPrefix` + 0 .. 3 are looked for at the first
// poll and then once every `rescanInterval`. Only changes are delivered, and nothing before a pad
// was first seen.
class JoystickGamepads final : public GamepadInput {
 public:
  static constexpr const char* kPathPrefix = "/dev/input/js";
  static constexpr int kDevices = 4;

  explicit JoystickGamepads(std::string pathPrefix = kPathPrefix,
                            std::chrono::milliseconds rescanInterval = std::chrono::seconds(1));
  ~JoystickGamepads() override;

  void poll(console::InputSink& sink) override;
  bool pollQuestion(console::InputSink& sink) override;
  void releaseAll(console::InputSink& sink) override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The joystick driver of platform/devices.cpp. Always opens: pads are looked for at every rescan.
std::unique_ptr<GamepadInput> openJoystickGamepads(std::string& error);

}  // namespace platform
