// SPDX-License-Identifier: GPL-2.0-or-later
// Gamepads through the Linux joystick interface (/dev/input/js0 .. js3), seen as the game port's
// two joysticks.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/driver_interface.h"
#include "platform/shared/pad_buttons.h"

namespace platform {

// What each axis and button of a pad is, by its number in the js_event records.
struct JoystickLayout {
  enum class Axis : std::uint8_t { kNone, kX, kY, kHatX, kHatY };
  static constexpr std::size_t kNumbers = 256;  // js_event numbers are one byte
  std::array<Axis, kNumbers> axes{};
  std::array<std::optional<PadButton>, kNumbers> buttons{};  // nothing: not read

  // From the input codes the driver gives each axis and button, in the numbering of the records
  // (as JSIOCGAXMAP and JSIOCGBTNMAP report them): ABS_X and ABS_Y are the stick, ABS_HAT0X and
  // ABS_HAT0Y the d-pad, as are BTN_DPAD_*; BTN_SOUTH, BTN_EAST, BTN_WEST, BTN_NORTH (BTN_A, BTN_B,
  // BTN_Y, BTN_X) the face buttons by their place, and a joystick's BTN_TRIGGER, BTN_THUMB,
  // BTN_THUMB2, BTN_TOP count as south, east, west, north; BTN_START and BTN_SELECT are Start and
  // Back, which answer the question (question_pad.h). Everything else is not read.
  static JoystickLayout fromCodes(std::span<const std::uint8_t> axisCodes,
                                  std::span<const std::uint16_t> buttonCodes);
  // For a device that cannot say: axes 0 and 1 the stick, 6 and 7 the d-pad, the buttons as
  // kUnmappedJoystickButtons numbers them.
  static JoystickLayout fallback();
};

// Asks the joystick device open on `fd` what its axes and buttons are; nothing when it cannot say.
std::optional<JoystickLayout> askJoystickLayout(int fd);

// Reads js_event records without blocking at every poll, each axis and button as the device's
// layout says (askLayout, once per device opened; the fallback layout when it says nothing). The
// first pad found is joystick A, the second B; a pad keeps its joystick while it stays plugged in,
// and one that goes away leaves its joystick centred with the buttons up. Devices `pathPrefix` + 0
// .. 3 are looked for at the first poll and then once every `rescanInterval` of `clock`. Only
// changes are delivered, and nothing before a pad was first seen.
//
// A poll reads at most kRecordsPerPoll records of a pad one by one, then, if more are waiting, one
// read of up to kBacklogRecords more of which only the last value of each axis and button is kept
// (no presses at the question); whatever is still waiting is left for the next poll. So a device
// that always has data, or a flood of records, costs a bounded amount of work per poll.
class JoystickGamepads final : public GamepadInput {
 public:
  static constexpr const char* kPathPrefix = "/dev/input/js";
  static constexpr int kDevices = 4;
  static constexpr std::size_t kReadRecords = 16;
  static constexpr std::size_t kRecordsPerPoll = 4 * kReadRecords;
  // A whole pipe of the usual size: a pipe standing in for a device is emptied at one go.
  static constexpr std::size_t kBacklogRecords = 8192;
  using LayoutQuery = std::function<std::optional<JoystickLayout>(int fd)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit JoystickGamepads(std::string pathPrefix = kPathPrefix,
                            std::chrono::milliseconds rescanInterval = std::chrono::seconds(1),
                            LayoutQuery askLayout = askJoystickLayout,
                            Clock clock = std::chrono::steady_clock::now);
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
