// SPDX-License-Identifier: GPL-2.0-or-later
// The tune player's tones on the default audio device, through SDL2's audio subsystem.
#pragma once

#include <memory>
#include <string>

#include "platform/driver_interface.h"

namespace platform {

// A square-wave synthesiser run by the audio device's callback, which pulls the tones itself: the
// game's thread only wakes the device when the first tones are queued and waits for room in a full
// queue. SDL's types stay inside the implementation.
class SdlToneOutput final : public ToneOutput {
 public:
  // Opens the default audio device (mono, 48 kHz or the device's own rate, 512-frame buffers).
  // Nothing when no device opens; `error` then says why.
  static std::unique_ptr<SdlToneOutput> open(std::string& error);
  ~SdlToneOutput() override;

  void connect(console::ToneSource& tones) override;
  void disconnect() override;
  void tonesQueued() override;
  void waitForTones(console::ToneSource& tones) override;
  void silence() override;

  // The rate the device was opened with.
  int sampleRateHz() const;

  struct Device;

 private:
  explicit SdlToneOutput(std::unique_ptr<Device> device);
  std::unique_ptr<Device> device_;
};

// The SDL module's sound driver: the default audio device, or null and why.
std::unique_ptr<ToneOutput> openSdlTones(std::string& error);

}  // namespace platform
