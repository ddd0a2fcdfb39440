// SPDX-License-Identifier: GPL-2.0-or-later
// The Linux joystick interface as the game port's two joysticks.
#include "platform/linux/joystick_gamepads.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/shared/gamepad_mapping.h"
#include "platform/shared/port_delivery.h"
#include "platform/shared/question_pad.h"

namespace platform {
namespace {

// A hat axis counts as pressed past half way; a d-pad reports only the ends anyway.
constexpr int kHatThreshold = kHalfTravel;

using Axis = JoystickLayout::Axis;

struct Pad {
  int fd = -1;
  std::string path;
  JoystickLayout layout;
  PadState state;

  // Reads the records waiting, no more than JoystickGamepads says; with `typed`, adds the keys
  // each press at the question types (the records of the state on opening press nothing). False
  // when the device went away.
  bool readEvents(std::vector<std::string_view>* typed, std::vector<js_event>& backlog) {
    js_event events[JoystickGamepads::kReadRecords];
    for (std::size_t records = 0; records < JoystickGamepads::kRecordsPerPoll;) {
      const ssize_t n = read(fd, events, sizeof events);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
      }
      // End of file: the other end of a pipe closed, as a device that was unplugged.
      if (n == 0) return false;
      const std::size_t count = static_cast<std::size_t>(n) / sizeof(js_event);
      for (std::size_t i = 0; i < count; ++i) {
        // Record by record, so that a press and its release between two polls still answer.
        const PadState before = state;
        apply(events[i]);
        if (typed != nullptr && (events[i].type & JS_EVENT_INIT) == 0) {
          for (std::string_view key : questionKeys(before, state))
            typed->push_back(key);
        }
      }
      // A short read leaves nothing more for now.
      if (static_cast<std::size_t>(n) < sizeof events) return true;
      records += count;
    }
    // Still more: a backlog the game cannot have seen as it came. Only where each axis and button
    // stands after it counts, so that the game keeps its pace and answers its keys and signals.
    backlog.resize(JoystickGamepads::kBacklogRecords);
    ssize_t n;
    do {
      n = read(fd, backlog.data(), backlog.size() * sizeof(js_event));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    if (n == 0) return false;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n) / sizeof(js_event); ++i)
      apply(backlog[i]);
    return true;
  }

  void apply(const js_event& event) {
    const int type = event.type & ~JS_EVENT_INIT;  // the state on opening comes as the same records
    if (type == JS_EVENT_AXIS) {
      const int value = event.value;
      switch (layout.axes[event.number]) {
        case Axis::kX:
          state.x = value;
          break;
        case Axis::kY:
          state.y = value;
          break;
        case Axis::kHatX:
          state.left = value <= -kHatThreshold;
          state.right = value >= kHatThreshold;
          break;
        case Axis::kHatY:
          state.up = value <= -kHatThreshold;
          state.down = value >= kHatThreshold;
          break;
        case Axis::kNone:
          break;
      }
    } else if (type == JS_EVENT_BUTTON) {
      if (const auto button = layout.buttons[event.number])
        padButton(state, *button) = event.value != 0;
    }
  }
};

}  // namespace

JoystickLayout JoystickLayout::fromCodes(std::span<const std::uint8_t> axisCodes,
                                         std::span<const std::uint16_t> buttonCodes) {
  JoystickLayout layout;
  for (std::size_t i = 0; i < std::min(axisCodes.size(), kNumbers); ++i) {
    switch (axisCodes[i]) {
      case ABS_X:
        layout.axes[i] = Axis::kX;
        break;
      case ABS_Y:
        layout.axes[i] = Axis::kY;
        break;
      case ABS_HAT0X:
        layout.axes[i] = Axis::kHatX;
        break;
      case ABS_HAT0Y:
        layout.axes[i] = Axis::kHatY;
        break;
      default:
        break;
    }
  }
  for (std::size_t i = 0; i < std::min(buttonCodes.size(), kNumbers); ++i) {
    switch (buttonCodes[i]) {
      case BTN_SOUTH:
      case BTN_TRIGGER:
        layout.buttons[i] = PadButton::kSouth;
        break;
      case BTN_EAST:
      case BTN_THUMB:
        layout.buttons[i] = PadButton::kEast;
        break;
      case BTN_WEST:
      case BTN_THUMB2:
        layout.buttons[i] = PadButton::kWest;
        break;
      case BTN_NORTH:
      case BTN_TOP:
        layout.buttons[i] = PadButton::kNorth;
        break;
      case BTN_DPAD_UP:
        layout.buttons[i] = PadButton::kUp;
        break;
      case BTN_DPAD_DOWN:
        layout.buttons[i] = PadButton::kDown;
        break;
      case BTN_DPAD_LEFT:
        layout.buttons[i] = PadButton::kLeft;
        break;
      case BTN_DPAD_RIGHT:
        layout.buttons[i] = PadButton::kRight;
        break;
      case BTN_START:
        layout.buttons[i] = PadButton::kStart;
        break;
      case BTN_SELECT:
        layout.buttons[i] = PadButton::kBack;
        break;
      default:
        break;
    }
  }
  return layout;
}

JoystickLayout JoystickLayout::fallback() {
  JoystickLayout layout;
  layout.axes[0] = Axis::kX;
  layout.axes[1] = Axis::kY;
  layout.axes[6] = Axis::kHatX;
  layout.axes[7] = Axis::kHatY;
  for (const auto& [number, button] : kUnmappedJoystickButtons)
    layout.buttons[static_cast<std::size_t>(number)] = button;
  return layout;
}

std::optional<JoystickLayout> askJoystickLayout(int fd) {
  __u8 axes = 0;
  __u8 buttons = 0;
  __u8 axisCodes[ABS_CNT] = {};
  __u16 buttonCodes[KEY_MAX - BTN_MISC + 1] = {};
  if (ioctl(fd, JSIOCGAXES, &axes) < 0 || ioctl(fd, JSIOCGBUTTONS, &buttons) < 0 ||
      ioctl(fd, JSIOCGAXMAP, axisCodes) < 0 || ioctl(fd, JSIOCGBTNMAP, buttonCodes) < 0) {
    return std::nullopt;
  }
  return JoystickLayout::fromCodes(
      std::span<const std::uint8_t>(axisCodes, std::min<std::size_t>(axes, ABS_CNT)),
      std::span<const std::uint16_t>(buttonCodes, buttons));
}

struct JoystickGamepads::State {
  std::string pathPrefix;
  std::chrono::milliseconds rescanInterval;
  LayoutQuery askLayout;
  Clock clock;
  std::optional<std::chrono::steady_clock::time_point> lastScan;
  // For the records of a backlog, kept between polls.
  std::vector<js_event> backlog;

  // Joysticks A and B; further pads wait until one of these is free.
  std::array<std::optional<Pad>, 2> slots;
  PortDelivery port;

  void close(std::optional<Pad>& slot) {
    ::close(slot->fd);
    slot.reset();
  }

  void rescan() {
    const auto now = clock();
    if (lastScan && now - *lastScan < rescanInterval) return;
    lastScan = now;
    for (int index = 0; index < kDevices; ++index) {
      auto free = slots[0] ? (slots[1] ? nullptr : &slots[1]) : &slots[0];
      if (free == nullptr) return;
      const std::string path = pathPrefix + std::to_string(index);
      if ((slots[0] && slots[0]->path == path) || (slots[1] && slots[1]->path == path)) continue;
      const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      *free = Pad{fd, path, askLayout(fd).value_or(JoystickLayout::fallback()), {}};
    }
  }

  // JoystickGamepads::poll, and with `typed` pollQuestion, whose keys it adds there.
  void poll(console::InputSink& sink, std::vector<std::string_view>* typed);
};

JoystickGamepads::JoystickGamepads(std::string pathPrefix,
                                   std::chrono::milliseconds rescanInterval,
                                   LayoutQuery askLayout,
                                   Clock clock)
    : state_(std::make_unique<State>()) {
  state_->pathPrefix = std::move(pathPrefix);
  state_->rescanInterval = rescanInterval;
  state_->askLayout = std::move(askLayout);
  state_->clock = std::move(clock);
}

JoystickGamepads::~JoystickGamepads() {
  for (auto& slot : state_->slots) {
    if (slot) state_->close(slot);
  }
}

void JoystickGamepads::poll(console::InputSink& sink) {
  state_->poll(sink, nullptr);
}

bool JoystickGamepads::pollQuestion(console::InputSink& sink) {
  std::vector<std::string_view> typed;
  state_->poll(sink, &typed);
  for (std::string_view key : typed)
    sink.keyTyped(key);
  return !typed.empty();
}

void JoystickGamepads::State::poll(console::InputSink& sink, std::vector<std::string_view>* typed) {
  State& s = *this;
  // A pad that went away is still in its slot while it is rescanned, so its node is not opened
  // again before the read below has noticed.
  s.rescan();
  for (auto& slot : s.slots) {
    if (slot && !slot->readEvents(typed, s.backlog)) s.close(slot);
  }
  const bool any = s.slots[0] || s.slots[1];
  if (!any && !s.port.started()) return;
  s.port.deliver(sink, portReading(s.slots[0] ? &s.slots[0]->state : nullptr,
                                   s.slots[1] ? &s.slots[1]->state : nullptr));
}

void JoystickGamepads::releaseAll(console::InputSink& sink) {
  state_->port.release(sink);
}

std::unique_ptr<GamepadInput> openJoystickGamepads(std::string&) {
  return std::make_unique<JoystickGamepads>();
}

}  // namespace platform
