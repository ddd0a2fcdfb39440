// SPDX-License-Identifier: GPL-2.0-or-later
// SDL2 audio output of the tune player's tones.
#include "platform/sdl/sdl_tone_output.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/shared/quoted_text.h"
#include "platform/sound/silent_tones.h"
#include "platform/sound/square_synth.h"

namespace platform {

struct SdlToneOutput::Device {
  SDL_AudioDeviceID id = 0;
  std::chrono::microseconds bufferTime{0};
  std::unique_ptr<SquareSynth> synth;
  console::ToneSource* source = nullptr;  // under the device's lock
  bool disconnected = false;              // under the device's lock: nothing connects it again
  bool paused = true;                     // the game's thread only

  // Lets waitForTones sleep until the callback has taken an entry.
  std::mutex mutex;
  std::condition_variable taken;
  std::uint64_t tonesTaken = 0;  // under `mutex`
};

namespace {

constexpr int kWantedRateHz = 48000;
constexpr int kBufferFrames = 512;
// waitForTones gives up after this long; the caller simply asks again.
constexpr auto kWaitLimit = std::chrono::milliseconds(20);

// While it lives, whatever the process writes to stderr goes nowhere. The sound libraries under
// SDL report a missing device there (ALSA prints a dozen lines), which would scribble over the
// game's screen; SDL_GetError still says what went wrong.
class QuietStderr {
 public:
  QuietStderr() {
#if defined(__unix__) || defined(__APPLE__)
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
#endif
  }
  ~QuietStderr() {
#if defined(__unix__) || defined(__APPLE__)
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
#endif
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// What the player can do about sound that does not start.
constexpr const char* kAdvice = " (set SDL_AUDIODRIVER, or --mute)";

// SDL's own account of the failure, as a message shows outside text: every byte that is not
// printable ASCII written \xHH.
std::string sdlReason() {
  std::string reason;
  for (const char* c = SDL_GetError(); *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte >= 0x20 && byte < 0x7F) {
      reason += *c;
    } else {
      reason += "\\x";
      appendHexByte(reason, byte);
    }
  }
  return reason.empty() ? "no reason given" : reason;
}

void SDLCALL fillBuffer(void* userdata, Uint8* stream, int length) {
  auto& device = *static_cast<SdlToneOutput::Device*>(userdata);
  auto* out = reinterpret_cast<float*>(stream);
  const auto frames = static_cast<std::size_t>(length) / sizeof(float);
  const std::uint64_t before = device.synth->tonesTaken();
  // Without a source the synth still renders, so that a wave that was sounding fades out.
  device.synth->render(device.source != nullptr ? *device.source : noTones(), out, frames);
  const std::uint64_t after = device.synth->tonesTaken();
  if (after != before) {
    {
      std::lock_guard lock(device.mutex);
      device.tonesTaken = after;
    }
    device.taken.notify_all();
  }
}

}  // namespace

std::unique_ptr<SdlToneOutput> SdlToneOutput::open(std::string& error) {
  // The frontends own the termination signals; SDL must not turn them into its own quit events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Slivo");
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    const char* asked = SDL_getenv("SDL_AUDIODRIVER");
    error = (asked != nullptr && *asked != '\0'
                 ? "SDL's audio driver " + platform::quoted(asked) + " cannot start: "
                 : std::string("SDL has no audio driver that starts: ")) +
            sdlReason() + kAdvice;
    return nullptr;
  }
  auto device = std::make_unique<Device>();
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRateHz;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = kBufferFrames;
  wanted.callback = fillBuffer;
  wanted.userdata = device.get();
  SDL_AudioSpec obtained{};
  // Any rate will do, so SDL need not resample; the format and the channel count it converts to.
  device->id =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device->id == 0) {
    const char* driver = SDL_GetCurrentAudioDriver();
    error = "SDL's audio driver " + platform::quoted(driver != nullptr ? driver : "") +
            " has no device: " + sdlReason() + kAdvice;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  device->synth = std::make_unique<SquareSynth>(obtained.freq);
  device->bufferTime = std::chrono::microseconds(static_cast<std::int64_t>(obtained.samples) *
                                                 1000000 / obtained.freq);
  return std::unique_ptr<SdlToneOutput>(new SdlToneOutput(std::move(device)));
}

SdlToneOutput::SdlToneOutput(std::unique_ptr<Device> device) : device_(std::move(device)) {}

SdlToneOutput::~SdlToneOutput() {
  // A wave still sounding is faded out and played to the end first: closing the device mid-wave
  // would click. Whoever forgot to disconnect, the source may be gone already: the fade-out never
  // asks it.
  auto stopAndCheck = [this](bool stop) {
    SDL_LockAudioDevice(device_->id);
    device_->source = nullptr;
    device_->disconnected = true;
    if (stop) device_->synth->stop();
    const bool quiet = device_->synth->quiet();
    SDL_UnlockAudioDevice(device_->id);
    return quiet;
  };
  if (!device_->paused && !stopAndCheck(true)) {
    for (int i = 0; i < 10 && !stopAndCheck(false); ++i)
      std::this_thread::sleep_for(device_->bufferTime);
    std::this_thread::sleep_for(2 * device_->bufferTime);
  }
  QuietStderr quiet;
  SDL_CloseAudioDevice(device_->id);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlToneOutput::connect(console::ToneSource& tones) {
  SDL_LockAudioDevice(device_->id);
  if (!device_->disconnected) device_->source = &tones;
  SDL_UnlockAudioDevice(device_->id);
}

void SdlToneOutput::disconnect() {
  // The callback runs under the device's lock, so once it is ours the source is free.
  SDL_LockAudioDevice(device_->id);
  device_->source = nullptr;
  device_->disconnected = true;
  SDL_UnlockAudioDevice(device_->id);
}

void SdlToneOutput::tonesQueued() {
  // The device stays paused until there is something to play; from then on the callback asks for
  // tones by itself.
  if (device_->paused) {
    device_->paused = false;
    SDL_PauseAudioDevice(device_->id, 0);
  }
}

void SdlToneOutput::waitForTones(console::ToneSource& tones) {
  connect(tones);  // the source itself, unless it was disconnected
  tonesQueued();
  std::unique_lock lock(device_->mutex);
  const std::uint64_t seen = device_->tonesTaken;
  device_->taken.wait_for(lock, kWaitLimit, [&] { return device_->tonesTaken != seen; });
}

void SdlToneOutput::silence() {
  SDL_LockAudioDevice(device_->id);
  device_->synth->stop();
  SDL_UnlockAudioDevice(device_->id);
}

int SdlToneOutput::sampleRateHz() const {
  return device_->synth->sampleRateHz();
}

std::unique_ptr<ToneOutput> openSdlTones(std::string& error) {
  auto output = SdlToneOutput::open(error);
  if (!output && error.empty()) error = "no audio device";
  return output;
}

}  // namespace platform
