// SPDX-License-Identifier: GPL-2.0-or-later
// ALSA output of the tune player's tones.
#include "platform/linux/alsa_tone_output.h"

#include <alsa/asoundlib.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/shared/end_signals.h"
#include "platform/shared/quoted_text.h"
#include "platform/sound/square_synth.h"

namespace platform {

struct AlsaToneOutput::Device {
  snd_pcm_t* pcm = nullptr;
  int rateHz = 0;
  snd_pcm_uframes_t periodFrames = 0;
  std::unique_ptr<SquareSynth> synth;

  std::mutex mutex;               // guards everything below, and the synth while it renders
  std::condition_variable wake;   // the thread: tones were queued, or it is to end
  std::condition_variable taken;  // waitForTones: the thread took an entry
  console::ToneSource* source = nullptr;
  bool disconnected = false;  // the source is gone for good: nothing connects it again
  bool queued = false;        // tonesQueued since the thread last looked
  bool ending = false;
  bool asleep = false;  // the thread waits for tones, the stream drained
  std::condition_variable slept;
  std::uint64_t tonesTaken = 0;

  std::thread thread;
};

namespace {

constexpr unsigned kWantedRateHz = 48000;
constexpr unsigned kPeriodsPerSecond = 100;  // periods of 10 ms
constexpr unsigned kPeriodsInBuffer = 3;
// Silence written after the last tone before the device is drained and the thread sleeps: a tune
// queued a moment after the last one ended follows it without a restart of the stream.
constexpr auto kIdleBeforeSleep = std::chrono::milliseconds(250);
// waitForTones gives up after this long; the caller simply asks again.
constexpr auto kWaitLimit = std::chrono::milliseconds(20);

// ALSA prints its complaints (a missing card, an unknown device) on stderr, over the game's page.
// The error codes still say what went wrong.
void quietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

bool isPlainDeviceName(const std::string& name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ',' || c == ':' || c == '=';
  });
}

// Writes `frames` samples, recovering from an underrun (the game's thread held up the synth) or a
// suspend. False when the device is lost for good.
bool writeAll(snd_pcm_t* pcm, const float* samples, snd_pcm_uframes_t frames) {
  while (frames > 0) {
    const snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples, frames);
    if (written < 0) {
      if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) return false;
      continue;
    }
    samples += written;
    frames -= static_cast<snd_pcm_uframes_t>(written);
  }
  return true;
}

void run(AlsaToneOutput::Device& device) {
  std::vector<float> period(device.periodFrames);
  const auto periodTime = std::chrono::microseconds(static_cast<std::int64_t>(device.periodFrames) *
                                                    1000000 / device.rateHz);
  const auto idlePeriods = kIdleBeforeSleep / periodTime + 1;
  std::unique_lock lock(device.mutex);
  bool sleeping = true;  // waiting for tones; the stream is stopped
  bool prepared = true;  // the stream is ready to take samples
  bool lost = false;     // writing failed for good: the tones go on at their pace, unheard
  std::int64_t quietPeriods = 0;
  for (;;) {
    if (sleeping) {
      device.asleep = true;
      device.slept.notify_all();
      device.wake.wait(lock, [&] { return device.queued || device.ending; });
      device.asleep = false;
      sleeping = false;
      quietPeriods = 0;
    }
    if (device.ending) return;
    device.queued = false;
    // Without a source the synth still renders, so that a wave that was sounding fades out.
    device.synth->render(device.source != nullptr ? *device.source : noTones(), period.data(),
                         period.size());
    quietPeriods = device.synth->quiet() ? quietPeriods + 1 : 0;
    if (device.synth->tonesTaken() != device.tonesTaken) {
      device.tonesTaken = device.synth->tonesTaken();
      device.taken.notify_all();
    }
    const bool idle = quietPeriods >= idlePeriods;
    lock.unlock();
    if (!lost && !prepared) prepared = snd_pcm_prepare(device.pcm) >= 0;
    if (!lost) lost = !writeAll(device.pcm, period.data(), period.size());
    if (lost) std::this_thread::sleep_for(periodTime);
    if (idle) {
      // Nothing to play for a while: let the last samples out and sleep until tones come.
      if (!lost) snd_pcm_drain(device.pcm);
      prepared = false;
      sleeping = true;
    }
    lock.lock();
  }
}

// What the device's owner can do about a device that does not play.
constexpr const char* kAdvice = " (set SLIVO_ALSA_DEVICE, or --mute)";

// How long the game waits for the device to open. A device can take its time (a file PCM writing
// to a FIFO nobody reads blocks until someone does): the game goes on without sound rather than
// stand frozen.
constexpr auto kOpenLimit = std::chrono::seconds(2);
constexpr auto kOpenPoll = std::chrono::milliseconds(50);

// The device as opened and set up, or the ALSA error code and the step that failed.
struct OpenedPcm {
  snd_pcm_t* pcm = nullptr;
  unsigned rateHz = 0;
  snd_pcm_uframes_t periodFrames = 0;
  int code = 0;
  const char* step = nullptr;  // null: the open itself failed
};

// Opens and sets up the PCM; may block for as long as the device likes. On failure nothing is
// left open.
OpenedPcm openPcm(const std::string& deviceName) {
  OpenedPcm opened;
  snd_pcm_t* pcm = nullptr;
  int code = snd_pcm_open(&pcm, deviceName.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
  if (code < 0) {
    opened.code = code;
    return opened;
  }
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  unsigned rateHz = kWantedRateHz;
  snd_pcm_uframes_t periodFrames = kWantedRateHz / kPeriodsPerSecond;
  snd_pcm_uframes_t bufferFrames = periodFrames * kPeriodsInBuffer;
  const char* step = "takes no mono playback";
  if ((code = snd_pcm_hw_params_any(pcm, hw)) >= 0 &&
      (code = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) >= 0 &&
      (code = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_FLOAT)) >= 0 &&
      (code = snd_pcm_hw_params_set_channels(pcm, hw, 1)) >= 0 &&
      (code = snd_pcm_hw_params_set_rate_near(pcm, hw, &rateHz, nullptr)) >= 0) {
    periodFrames = std::max<snd_pcm_uframes_t>(1, rateHz / kPeriodsPerSecond);
    bufferFrames = periodFrames * kPeriodsInBuffer;
    step = "takes no period of 10 ms";
    if ((code = snd_pcm_hw_params_set_period_size_near(pcm, hw, &periodFrames, nullptr)) >= 0 &&
        (code = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &bufferFrames)) >= 0) {
      step = "refused the playback settings";
      code = snd_pcm_hw_params(pcm, hw);
    }
  }
  if (code >= 0) code = snd_pcm_get_params(pcm, &bufferFrames, &periodFrames);
  if (code < 0 || periodFrames == 0 || rateHz == 0) {
    opened.code = code < 0 ? code : -EINVAL;
    opened.step = step;
    snd_pcm_close(pcm);
    return opened;
  }
  opened.pcm = pcm;
  opened.rateHz = rateHz;
  opened.periodFrames = periodFrames;
  return opened;
}

std::string describeFailure(const std::string& deviceName, const OpenedPcm& opened) {
  const bool missing = opened.code == -ENOENT || opened.code == -ENODEV;
  if (deviceName == "default" && opened.step == nullptr && missing) {
    return std::string("ALSA has no default device") + kAdvice;
  }
  const std::string device = deviceName == "default"
                                 ? "ALSA's default device"
                                 : "ALSA device " + platform::quoted(deviceName);
  const std::string what = opened.step != nullptr ? opened.step : "cannot be opened";
  return device + " " + what + ": " + snd_strerror(opened.code) + kAdvice;
}

// The open in progress on a thread of its own, shared with the game's thread until one of them
// lets go: the opener, done, hands its result over; the game's thread, tired of waiting, leaves
// the opener to close what it opens.
struct Opening {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool abandoned = false;
  OpenedPcm result;
};

// Starts `body` on a thread that leaves the signals the program handles to the game's thread, as
// SDL's audio thread does: they are blocked in it, the faults of its own code aside.
template <typename Body>
std::thread threadWithoutSignals(Body body) {
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP})
    sigdelset(&all, fault);
  pthread_sigmask(SIG_BLOCK, &all, &saved);
  std::thread thread(std::move(body));
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return thread;
}

}  // namespace

std::string alsaDeviceName() {
  const char* name = std::getenv("SLIVO_ALSA_DEVICE");
  if (name == nullptr || *name == '\0') return "default";
  return isPlainDeviceName(name) ? std::string(name) : std::string();
}

std::unique_ptr<AlsaToneOutput> AlsaToneOutput::open(const std::string& deviceName,
                                                     std::string& error) {
  snd_lib_error_set_handler(quietAlsaErrors);
  auto opening = std::make_shared<Opening>();
  threadWithoutSignals([opening, deviceName] {
    OpenedPcm opened = openPcm(deviceName);
    std::lock_guard lock(opening->mutex);
    if (opening->abandoned) {
      if (opened.pcm != nullptr) snd_pcm_close(opened.pcm);
      return;
    }
    opening->result = opened;
    opening->finished = true;
    opening->done.notify_all();
  }).detach();

  OpenedPcm opened;
  {
    // Waited for in short steps, so that a signal that ends the program is not held up.
    std::unique_lock lock(opening->mutex);
    const auto deadline = std::chrono::steady_clock::now() + kOpenLimit;
    while (!opening->finished && EndSignals::received() == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      opening->done.wait_for(lock, kOpenPoll);
    }
    if (!opening->finished) {
      opening->abandoned = true;
      error = "ALSA device " + platform::quoted(deviceName) +
              (EndSignals::received() != 0 ? " was still opening as the program was ending"
                                           : " did not open within 2 seconds") +
              kAdvice;
      return nullptr;
    }
    opened = opening->result;
  }
  if (opened.pcm == nullptr) {
    error = describeFailure(deviceName, opened);
    snd_config_update_free_global();
    return nullptr;
  }

  auto device = std::make_unique<Device>();
  device->pcm = opened.pcm;
  device->rateHz = static_cast<int>(opened.rateHz);
  device->periodFrames = opened.periodFrames;
  device->synth = std::make_unique<SquareSynth>(device->rateHz);
  Device& d = *device;
  device->thread = threadWithoutSignals([&d] { run(d); });
  return std::unique_ptr<AlsaToneOutput>(new AlsaToneOutput(std::move(device)));
}

AlsaToneOutput::AlsaToneOutput(std::unique_ptr<Device> device) : device_(std::move(device)) {}

AlsaToneOutput::~AlsaToneOutput() {
  // A wave still sounding is faded out and played to the end first: closing the device mid-wave
  // would click. The thread writes the fade-out, then a little silence, then sleeps. Whoever forgot
  // to disconnect, the source may be gone already: the fade-out never asks it.
  const auto period = std::chrono::microseconds(device_->periodFrames * 1000000 /
                                                static_cast<unsigned>(device_->rateHz));
  {
    std::lock_guard lock(device_->mutex);
    device_->source = nullptr;
    device_->disconnected = true;
    device_->synth->stop();
  }
  for (int i = 0; i < 3; ++i) {
    {
      std::lock_guard lock(device_->mutex);
      if (device_->synth->quiet()) break;
    }
    std::this_thread::sleep_for(period);
  }
  {
    std::lock_guard lock(device_->mutex);
    device_->ending = true;
  }
  device_->wake.notify_all();
  device_->thread.join();
  snd_pcm_drain(device_->pcm);
  snd_pcm_close(device_->pcm);
  snd_config_update_free_global();
}

void AlsaToneOutput::connect(console::ToneSource& tones) {
  std::lock_guard lock(device_->mutex);
  if (!device_->disconnected) device_->source = &tones;
}

void AlsaToneOutput::disconnect() {
  // The writing thread renders under this lock, so once it is ours the source is free.
  std::lock_guard lock(device_->mutex);
  device_->source = nullptr;
  device_->disconnected = true;
}

void AlsaToneOutput::tonesQueued() {
  {
    std::lock_guard lock(device_->mutex);
    device_->queued = true;
  }
  device_->wake.notify_all();
}

void AlsaToneOutput::waitForTones(console::ToneSource& tones) {
  std::unique_lock lock(device_->mutex);
  if (device_->source == nullptr && !device_->disconnected) device_->source = &tones;
  device_->queued = true;
  device_->wake.notify_all();
  const std::uint64_t seen = device_->tonesTaken;
  device_->taken.wait_for(lock, kWaitLimit, [&] { return device_->tonesTaken != seen; });
}

void AlsaToneOutput::silence() {
  std::lock_guard lock(device_->mutex);
  device_->synth->stop();
}

int AlsaToneOutput::sampleRateHz() const {
  return device_->rateHz;
}

bool AlsaToneOutput::waitUntilAsleep(std::chrono::milliseconds limit) {
  std::unique_lock lock(device_->mutex);
  return device_->slept.wait_for(lock, limit, [&] { return device_->asleep; });
}

std::unique_ptr<ToneOutput> openAlsaTones(std::string& error) {
  const std::string name = alsaDeviceName();
  if (name.empty()) {
    error = "SLIVO_ALSA_DEVICE " + platform::quoted(std::getenv("SLIVO_ALSA_DEVICE")) +
            " is not a plain device name such as hw:1,0 (set it to one, or --mute)";
    return nullptr;
  }
  return AlsaToneOutput::open(name, error);
}

}  // namespace platform
