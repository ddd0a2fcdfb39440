// SPDX-License-Identifier: GPL-2.0-or-later
// The tune player's tones on an ALSA playback device, written by a thread of its own.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/driver_interface.h"

namespace platform {

// A square-wave synthesiser run by a thread that writes to the PCM in periods of about 10 ms and
// pulls the tones itself. The thread starts writing when the first tones are queued and, once the
// tones have run out for a while, drains the device and sleeps until tones are queued again. ALSA's
// types stay inside the implementation.
class AlsaToneOutput final : public ToneOutput {
 public:
  // Opens the PCM `deviceName` (mono, 48 kHz or the nearest rate the device offers). Nothing when
  // it does not open; `error` then says why and what to do, in one line. The open runs on a thread
  // of its own and is given up after 2 seconds, or at once when a signal that ends the program
  // arrives (EndSignals), so that a device that blocks cannot freeze the game; a device given up
  // is closed by that thread if it ever opens. ALSA's own messages are kept off stderr from now on.
  static std::unique_ptr<AlsaToneOutput> open(const std::string& deviceName, std::string& error);
  ~AlsaToneOutput() override;

  void connect(console::ToneSource& tones) override;
  void disconnect() override;
  void tonesQueued() override;
  void waitForTones(console::ToneSource& tones) override;
  void silence() override;

  int sampleRateHz() const;

  // For tests: blocks until the writing thread has run out of tones, drained the device and gone to
  // sleep (or is still asleep from the start), or `limit` has passed; whether it sleeps.
  bool waitUntilAsleep(std::chrono::milliseconds limit);

  struct Device;

 private:
  explicit AlsaToneOutput(std::unique_ptr<Device> device);
  std::unique_ptr<Device> device_;
};

// The device named by $SLIVO_ALSA_DEVICE, or "default". Empty when the variable holds something
// other than a plain device name (a name such as "hw:1,0" or "plughw:CARD=PCH"): a path or a
// quoted definition could make ALSA write a file or run a command.
std::string alsaDeviceName();

// The ALSA driver of platform/devices.cpp: the device alsaDeviceName() names, or null and why.
std::unique_ptr<ToneOutput> openAlsaTones(std::string& error);

}  // namespace platform
