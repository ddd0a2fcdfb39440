// The program's sound and gamepads on Linux without SDL: ALSA and the joystick interface.
#include "platform/linux/alsa_tone_output.h"
#include "platform/linux/joystick_gamepads.h"
#include "platform/silent_tones.h"

namespace platform {

// Picks the devices the game plays through. Both openers clear the caller's warning first and then
// return an object, and when sound cannot be had the tone side falls back to SilentTones with a
// one-line reason.
std::unique_ptr<ToneOutput> openToneOutput(const DeviceOptions& options, std::string& warning) {
  warning.clear();
  // Sound switched off by the options is no failure, so the warning stays empty.
  if (!options.sound) return std::make_unique<SilentTones>();
  const std::string name = alsaDeviceName();
  if (name.empty()) {
    warning = "no sound: SLIVO_ALSA_DEVICE is not a device name";
    return std::make_unique<SilentTones>();
  }
  std::string error;
  if (auto output = AlsaToneOutput::open(name, error)) return output;
  warning = "no sound: " + error;
  return std::make_unique<SilentTones>();
}

std::unique_ptr<GamepadInput> openGamepads(std::string& warning) {
  warning.clear();
  return std::make_unique<JoystickGamepads>();
}

}  // namespace platform
