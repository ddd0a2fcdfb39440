// SPDX-License-Identifier: GPL-2.0-or-later
// The run-time choice of sound and gamepad drivers: the tables of what this build has, in the order
// they are tried, and the one rule that picks among them.
#include "platform/devices.h"

#include <span>

#include "platform/sound/silent_tones.h"

#ifdef SLIVO_HAVE_ALSA
#include "platform/linux/alsa_tone_output.h"
#endif
#ifdef SLIVO_HAVE_JOYSTICK
#include "platform/linux/joystick_gamepads.h"
#endif
#ifdef SLIVO_HAVE_SDL
#include "platform/sdl/sdl_loader.h"
#endif

namespace platform {
namespace {

// Every driver of this build, best first within its family.
const ToneDriver kToneDrivers[] = {
#ifdef SLIVO_HAVE_ALSA
    {"ALSA", DriverFamily::kSystem, &openAlsaTones},
#endif
#ifdef SLIVO_HAVE_SDL
    {"SDL", DriverFamily::kSdl, &sdl_module::openTones},
#endif
    {nullptr, DriverFamily::kSystem, nullptr},  // the end; keeps the table non-empty
};
const GamepadDriver kGamepadDrivers[] = {
#ifdef SLIVO_HAVE_JOYSTICK
    {"Linux joystick devices", DriverFamily::kSystem, &openJoystickGamepads},
#endif
#ifdef SLIVO_HAVE_SDL
    {"SDL", DriverFamily::kSdl, &sdl_module::openGamepads},
#endif
    {nullptr, DriverFamily::kSystem, nullptr},
};

template <typename Driver>
std::span<const Driver> built(std::span<const Driver> table) {
  return table.first(table.size() - 1);
}

// The family asked for, or the other one when this build has no driver of it.
template <typename Driver>
DriverFamily familyToTry(std::span<const Driver> drivers, DriverFamily wanted) {
  for (const Driver& driver : drivers) {
    if (driver.family == wanted) return wanted;
  }
  return wanted == DriverFamily::kSystem ? DriverFamily::kSdl : DriverFamily::kSystem;
}

// Opens the first driver of the family that opens; `errors` collects why the others did not.
template <typename Driver>
auto openFirst(std::span<const Driver> drivers, DriverFamily wanted, std::string& errors)
    -> decltype(drivers.front().open(errors)) {
  const DriverFamily family = familyToTry(drivers, wanted);
  for (const Driver& driver : drivers) {
    if (driver.family != family) continue;
    std::string error;
    if (auto opened = driver.open(error)) return opened;
    errors += (errors.empty() ? "" : "; ") + error;
  }
  return nullptr;
}

template <typename Driver>
std::string namesOf(std::span<const Driver> drivers) {
  std::string names;
  for (const Driver& driver : drivers)
    names += (names.empty() ? "" : ", ") + std::string(driver.name);
  return names.empty() ? "none" : names;
}

}  // namespace

std::unique_ptr<ToneOutput> openToneOutput(const DeviceOptions& options, std::string& warning) {
  warning.clear();
  if (!options.sound) return std::make_unique<SilentTones>();
  const auto drivers = built<ToneDriver>(kToneDrivers);
  if (drivers.empty()) return std::make_unique<SilentTones>();
  std::string errors;
  if (auto output = openFirst(drivers, options.family, errors)) return output;
  warning = "slivo: no sound: " + (errors.empty() ? std::string("no audio device") : errors);
  return std::make_unique<SilentTones>();
}

std::unique_ptr<GamepadInput> openGamepads(const DeviceOptions& options, std::string& warning) {
  warning.clear();
  const auto drivers = built<GamepadDriver>(kGamepadDrivers);
  if (drivers.empty()) return std::make_unique<NoGamepads>();
  std::string errors;
  if (auto pads = openFirst(drivers, options.family, errors)) return pads;
  warning = "slivo: no gamepads: " + errors;
  return std::make_unique<NoGamepads>();
}

std::string toneDriverNames() {
  return namesOf(built<ToneDriver>(kToneDrivers));
}

std::string gamepadDriverNames() {
  return namesOf(built<GamepadDriver>(kGamepadDrivers));
}

}  // namespace platform
