// Gamepads through SDL2's game controller API (raw joysticks as a fallback), seen as the game
// port's two joysticks.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/devices.h"

namespace platform {
namespace {

// Stick travel in SDL's units, and how far from the centre a stick must be pushed before it counts.
constexpr int kFullTravel = 32768;
constexpr int kDeadZone = 8000;
constexpr int kHalfTravel = kFullTravel / 2;

// Counts the game port would measure: the centre, the ends, and where the stick is half way out.
// The game turns below 70 and above 170, so the skier turns once the stick is past half way, on
// either side alike.
constexpr double kCentreCount = 128.0;
constexpr double kLeftHalfCount = 70.0;
constexpr double kRightHalfCount = 170.0;
constexpr double kRightEndCount = 255.0;

double lerp(double from, double to, double fraction) {
  return from + (to - from) * fraction;
}

// One SDL axis value (-32768..32767, negative left or up) as a count 0..255: 128 inside the dead
// zone, 0 and 255 at the ends, linear on each side of the half-way marks.
std::uint8_t axisCount(int value) {
  const int travel = std::min(std::abs(value), kFullTravel);
  if (travel <= kDeadZone) return static_cast<std::uint8_t>(kCentreCount);
  const double halfCount = value < 0 ? kLeftHalfCount : kRightHalfCount;
  const double endCount = value < 0 ? 0.0 : kRightEndCount;
  double count;
  if (travel <= kHalfTravel) {
    count = lerp(kCentreCount, halfCount,
                 static_cast<double>(travel - kDeadZone) / (kHalfTravel - kDeadZone));
  } else {
    count = lerp(halfCount, endCount,
                 static_cast<double>(travel - kHalfTravel) / (kFullTravel - kHalfTravel));
  }
  return static_cast<std::uint8_t>(std::clamp(std::lround(count), 0L, 255L));
}

// What one pad shows: its stick (d-pad included) and its four face buttons.
struct PadState {
  int x = 0;
  int y = 0;
  bool south = false;
  bool east = false;
  bool west = false;
  bool north = false;
};

// A d-pad direction held pushes the axis to its end.
int withPad(int axis, bool lower, bool higher) {
  if (lower && !higher) return -kFullTravel;
  if (higher && !lower) return kFullTravel - 1;
  return axis;
}

struct Pad {
  SDL_JoystickID id = -1;
  SDL_GameController* controller = nullptr;  // null: a raw joystick without a mapping
  SDL_Joystick* joystick = nullptr;

  bool attached() const { return SDL_JoystickGetAttached(joystick) == SDL_TRUE; }

  PadState read() const {
    PadState s;
    if (controller != nullptr) {
      auto button = [this](SDL_GameControllerButton b) {
        return SDL_GameControllerGetButton(controller, b) != 0;
      };
      s.x = withPad(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX),
                    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT),
                    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
      s.y = withPad(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY),
                    button(SDL_CONTROLLER_BUTTON_DPAD_UP), button(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
      s.south = button(SDL_CONTROLLER_BUTTON_A);
      s.east = button(SDL_CONTROLLER_BUTTON_B);
      s.west = button(SDL_CONTROLLER_BUTTON_X);
      s.north = button(SDL_CONTROLLER_BUTTON_Y);
      return s;
    }
    // A joystick SDL knows no mapping for: its first two axes, its first hat, and its first four
    // buttons in the usual south, east, west, north order.
    auto axis = [this](int a) {
      return a < SDL_JoystickNumAxes(joystick) ? SDL_JoystickGetAxis(joystick, a) : 0;
    };
    auto button = [this](int b) {
      return b < SDL_JoystickNumButtons(joystick) && SDL_JoystickGetButton(joystick, b) != 0;
    };
    const Uint8 hat = SDL_JoystickNumHats(joystick) > 0 ? SDL_JoystickGetHat(joystick, 0) : 0;
    s.x = withPad(axis(0), (hat & SDL_HAT_LEFT) != 0, (hat & SDL_HAT_RIGHT) != 0);
    s.y = withPad(axis(1), (hat & SDL_HAT_UP) != 0, (hat & SDL_HAT_DOWN) != 0);
    s.south = button(0);
    s.east = button(1);
    s.west = button(2);
    s.north = button(3);
    return s;
  }

  void close() {
    if (controller != nullptr) {
      SDL_GameControllerClose(controller);
    } else {
      SDL_JoystickClose(joystick);
    }
  }
};

class SdlGamepads final : public GamepadInput {
 public:
  SdlGamepads() {
    // The pads are read as they are at each frame, so SDL need not queue their events; nobody
    // would take them out of the queue in the terminal.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
  }

  ~SdlGamepads() override {
    for (auto& slot : slots_) {
      if (slot) slot->close();
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  void poll(console::InputSink& sink) override {
    SDL_GameControllerUpdate();  // reads the devices and notices pads plugged in or out
    refreshPads();
    const bool any = slots_[0] || slots_[1];
    if (!any && !delivered_) return;

    // The first pad is joystick A, with its west and north buttons as B's; a second pad is
    // joystick B. A joystick without a pad stands centred with its buttons up.
    console::StickCounts counts{128, 128, 128, 128};
    std::array<bool, console::kButtons> down{};
    if (slots_[0]) {
      const PadState a = slots_[0]->read();
      counts[0] = axisCount(a.x);
      counts[1] = axisCount(a.y);
      down[0] = a.south;
      down[2] = a.east;
      down[1] = a.west;
      down[3] = a.north;
    }
    if (slots_[1]) {
      const PadState b = slots_[1]->read();
      counts[2] = axisCount(b.x);
      counts[3] = axisCount(b.y);
      down[1] = down[1] || b.south;
      down[3] = down[3] || b.east;
    }
    // After a release the pads may still report what was held when the window lost its focus
    // (SDL stops reading them then); that is not passed on again until something changes.
    Reading reading{counts, down};
    if (releasedAt_ && *releasedAt_ == reading) return;
    releasedAt_.reset();
    last_ = reading;
    deliver(sink, counts, down);
  }

  void releaseAll(console::InputSink& sink) override {
    if (!delivered_) return;
    releasedAt_ = last_;
    deliver(sink, {128, 128, 128, 128}, {});
  }

 private:
  void deliver(console::InputSink& sink,
               const console::StickCounts& counts,
               const std::array<bool, console::kButtons>& down) {
    if (!delivered_ || *delivered_ != counts) {
      delivered_ = counts;
      sink.stickMoved(counts);
    }
    for (std::size_t i = 0; i < down.size(); ++i) {
      if (down[i] != down_[i]) {
        down_[i] = down[i];
        sink.buttonChanged(static_cast<int>(i) + 1, down[i]);
      }
    }
  }

  // Closes the pads that were unplugged, which leaves their joystick centred, and gives a free
  // joystick to a pad that appeared: a pad keeps its joystick for as long as it stays plugged in.
  void refreshPads() {
    for (auto& slot : slots_) {
      if (slot && !slot->attached()) {
        slot->close();
        slot.reset();
      }
    }
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
      auto free = std::find_if(slots_.begin(), slots_.end(), [](auto& s) { return !s; });
      if (free == slots_.end()) return;
      const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
      if (id < 0 || isKnown(id)) continue;
      Pad pad;
      pad.id = id;
      if (SDL_IsGameController(index)) {
        pad.controller = SDL_GameControllerOpen(index);
        if (pad.controller != nullptr) pad.joystick = SDL_GameControllerGetJoystick(pad.controller);
      } else {
        pad.joystick = SDL_JoystickOpen(index);
      }
      if (pad.joystick != nullptr) {
        *free = pad;
      } else {
        failed_.push_back(id);  // not asked again at every frame
      }
    }
  }

  bool isKnown(SDL_JoystickID id) const {
    auto same = [id](const std::optional<Pad>& slot) { return slot && slot->id == id; };
    return std::any_of(slots_.begin(), slots_.end(), same) ||
           std::find(failed_.begin(), failed_.end(), id) != failed_.end();
  }

  // Joysticks A and B; further pads wait until one of these is free.
  std::array<std::optional<Pad>, 2> slots_;
  std::vector<SDL_JoystickID> failed_;
  // What the console was last told; nothing until a pad was first seen.
  std::optional<console::StickCounts> delivered_;
  std::array<bool, console::kButtons> down_{};

  struct Reading {
    console::StickCounts counts;
    std::array<bool, console::kButtons> down;
    friend bool operator==(const Reading&, const Reading&) = default;
  };
  Reading last_{};                     // what the pads showed at the last poll
  std::optional<Reading> releasedAt_;  // set by releaseAll until the pads change
};

class NoGamepads final : public GamepadInput {
 public:
  void poll(console::InputSink&) override {}
  void releaseAll(console::InputSink&) override {}
};

}  // namespace

std::unique_ptr<GamepadInput> openGamepads(std::string& warning) {
  warning.clear();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    warning = std::string("no gamepads: ") + SDL_GetError();
    return std::make_unique<NoGamepads>();
  }
  return std::make_unique<SdlGamepads>();
}

}  // namespace platform
