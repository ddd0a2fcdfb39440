// SPDX-License-Identifier: GPL-2.0-or-later
// Gamepads through SDL2's game controller API (raw joysticks as a fallback), seen as the game
// port's two joysticks.
#include "platform/sdl/sdl_gamepads.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/driver_interface.h"
#include "platform/shared/gamepad_mapping.h"
#include "platform/shared/pad_buttons.h"
#include "platform/shared/port_delivery.h"
#include "platform/shared/question_pad.h"

namespace platform {
namespace {

// The buttons of a pad SDL has a mapping for; its d-pad is buttons too.
constexpr std::pair<SDL_GameControllerButton, PadButton> kControllerButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, PadButton::kSouth},
    {SDL_CONTROLLER_BUTTON_B, PadButton::kEast},
    {SDL_CONTROLLER_BUTTON_X, PadButton::kWest},
    {SDL_CONTROLLER_BUTTON_Y, PadButton::kNorth},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::kUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::kDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::kLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::kRight},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::kBack},
    {SDL_CONTROLLER_BUTTON_START, PadButton::kStart},
};

struct Pad {
  SDL_JoystickID id = -1;
  SDL_GameController* controller = nullptr;  // null: a raw joystick without a mapping
  SDL_Joystick* joystick = nullptr;
  std::optional<PadState> lastRead;  // what read() gave at the last poll

  bool attached() const { return SDL_JoystickGetAttached(joystick) == SDL_TRUE; }

  PadState read() const {
    PadState s;
    if (controller != nullptr) {
      s.x = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
      s.y = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
      for (const auto& [button, padded] : kControllerButtons)
        padButton(s, padded) = SDL_GameControllerGetButton(controller, button) != 0;
      return s;
    }
    // A joystick SDL knows no mapping for: its first two axes, its first hat, and its buttons by
    // their numbers.
    auto axis = [this](int a) {
      return a < SDL_JoystickNumAxes(joystick) ? SDL_JoystickGetAxis(joystick, a) : 0;
    };
    const Uint8 hat = SDL_JoystickNumHats(joystick) > 0 ? SDL_JoystickGetHat(joystick, 0) : 0;
    s.x = axis(0);
    s.y = axis(1);
    s.left = (hat & SDL_HAT_LEFT) != 0;
    s.right = (hat & SDL_HAT_RIGHT) != 0;
    s.up = (hat & SDL_HAT_UP) != 0;
    s.down = (hat & SDL_HAT_DOWN) != 0;
    for (const auto& [number, padded] : kUnmappedJoystickButtons) {
      padButton(s, padded) =
          number < SDL_JoystickNumButtons(joystick) && SDL_JoystickGetButton(joystick, number) != 0;
    }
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

  void poll(console::InputSink& sink) override { pollPads(sink, nullptr); }

  bool pollQuestion(console::InputSink& sink) override {
    std::vector<std::string_view> typed;
    pollPads(sink, &typed);
    for (std::string_view key : typed)
      sink.keyTyped(key);
    return !typed.empty();
  }

  void releaseAll(console::InputSink& sink) override { port_.release(sink); }

 private:
  // poll, and with `typed` pollQuestion, whose keys it adds there. The pads are read as they are
  // now, so a press counts when a poll sees the button down that the one before saw up; a pad
  // seen for the first time presses nothing.
  void pollPads(console::InputSink& sink, std::vector<std::string_view>* typed) {
    SDL_GameControllerUpdate();  // reads the devices and notices pads plugged in or out
    refreshPads();
    const bool any = slots_[0] || slots_[1];
    if (!any && !port_.started()) return;

    PadState pads[2];
    for (std::size_t i = 0; i < 2; ++i) {
      if (!slots_[i]) continue;
      pads[i] = slots_[i]->read();
      if (typed != nullptr && slots_[i]->lastRead) {
        for (std::string_view key : questionKeys(*slots_[i]->lastRead, pads[i]))
          typed->push_back(key);
      }
      slots_[i]->lastRead = pads[i];
    }
    const PortReading reading =
        portReading(slots_[0] ? &pads[0] : nullptr, slots_[1] ? &pads[1] : nullptr);
    // After a release the pads may still report what was held when the window lost its focus
    // (SDL stops reading them then); that is not passed on again until something changes.
    port_.deliver(sink, reading);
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
  PortDelivery port_;  // what the console was last told
};

}  // namespace

std::unique_ptr<GamepadInput> openSdlGamepads(std::string& error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  return std::make_unique<SdlGamepads>();
}

}  // namespace platform
