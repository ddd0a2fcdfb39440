// Devices for a build without SDL: silence that keeps the tunes' pace, and no gamepads.
#include <chrono>
#include <thread>

#include "platform/devices.h"
#include "platform/silent_tones.h"

namespace platform {
namespace {

class NoGamepads final : public GamepadInput {
 public:
  void poll(console::InputSink&) override {}
  void releaseAll(console::InputSink&) override {}
};

}  // namespace

std::unique_ptr<ToneOutput> openToneOutput(const DeviceOptions&, std::string& warning) {
  warning.clear();
  return std::make_unique<SilentTones>();
}

std::unique_ptr<GamepadInput> openGamepads(std::string& warning) {
  warning.clear();
  return std::make_unique<NoGamepads>();
}

}  // namespace platform
