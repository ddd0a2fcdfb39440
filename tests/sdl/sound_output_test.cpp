// Tests of the SDL tone output: the game's tune captured through SDL's disk audio driver, and the
// silent fallback when no audio device opens.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/devices.h"
#include "platform/sdl/sdl_tone_output.h"
#include "platform/silent_tones.h"

namespace {

using console::Tone;

// A note queue as the tune player keeps it, safe to take from the audio thread.
class QueuedTones final : public console::ToneSource {
 public:
  void queue(const Tone& tone) {
    std::lock_guard lock(mutex_);
    tones_.push_back(tone);
  }
  bool empty() const {
    std::lock_guard lock(mutex_);
    return tones_.empty();
  }
  std::optional<Tone> takeTone() override {
    std::lock_guard lock(mutex_);
    if (tones_.empty()) return std::nullopt;
    Tone tone = tones_.front();
    tones_.pop_front();
    return tone;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Tone> tones_;
};

constexpr std::uint32_t kScaleHz[] = {1047, 1175, 1319, 1397, 1568, 1760, 1976};
constexpr double kTickMs = 2048.0 / 1193180.0 * 1000.0;

// The game's bonus tune as the tune player queues it: seven notes of 31 ticks, each followed by a
// silence of 4 ticks.
void queueScale(QueuedTones& tones) {
  for (std::uint32_t hz : kScaleHz) {
    tones.queue({hz, 31});
    tones.queue({0, 4});
  }
}

// One stretch of sound in the capture: times in milliseconds from the start of the file.
struct Note {
  double startMs;
  double lengthMs;
  double frequencyHz;
};

// Finds the notes as runs of zero crossings: within a note the wave crosses zero every half
// period, between notes it rests for milliseconds.
std::vector<Note> findNotes(const std::vector<float>& samples, int rateHz) {
  std::vector<double> crossings;  // in samples, interpolated
  float last = 0.0f;
  std::size_t lastIndex = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float s = samples[i];
    if (s == 0.0f) continue;
    if (last != 0.0f && (s > 0.0f) != (last > 0.0f) && i == lastIndex + 1) {
      crossings.push_back(static_cast<double>(lastIndex) + last / (last - s));
    }
    last = s;
    lastIndex = i;
  }
  const double msPerSample = 1000.0 / rateHz;
  std::vector<Note> notes;
  std::size_t first = 0;
  for (std::size_t i = 1; i <= crossings.size(); ++i) {
    if (i < crossings.size() && (crossings[i] - crossings[i - 1]) * msPerSample < 2.0) continue;
    const std::size_t count = i - first;
    if (count >= 3) {
      const double spanMs = (crossings[i - 1] - crossings[first]) * msPerSample;
      const double frequencyHz = (static_cast<double>(count) - 1.0) / 2.0 / (spanMs / 1000.0);
      // Every note starts half a period before its first crossing.
      const double halfPeriodMs = 500.0 / frequencyHz;
      notes.push_back(
          {crossings[first] * msPerSample - halfPeriodMs, spanMs + halfPeriodMs, frequencyHz});
    }
    first = i;
  }
  return notes;
}

// The game's tune, queued twice (the second time while the first still sounds), comes out of the
// audio device as fourteen notes of the right pitches and lengths, back to back at the tune's pace.
TEST(SdlToneOutput, PlaysTheTuneTwiceBackToBack) {
  const std::string capture =
      ::testing::TempDir() + "slivo_sound_capture_" + std::to_string(getpid()) + ".raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);

  int rateHz = 0;
  {
    std::string warning;
    auto output = platform::openToneOutput({.sound = true}, warning);
    ASSERT_EQ(warning, "");
    auto* sdl = dynamic_cast<platform::SdlToneOutput*>(output.get());
    ASSERT_NE(sdl, nullptr);
    rateHz = sdl->sampleRateHz();
    QueuedTones tones;
    output->connect(tones);

    queueScale(tones);
    output->tonesQueued();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    queueScale(tones);
    output->tonesQueued();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!tones.empty() && std::chrono::steady_clock::now() < deadline) {
      output->waitForTones(tones);
    }
    ASSERT_TRUE(tones.empty());
    // The last entry was taken as it began; let it and the rest of the buffer reach the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  std::ifstream file(capture, std::ios::binary);
  ASSERT_TRUE(file) << capture;
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  std::remove(capture.c_str());

  const std::vector<Note> notes = findNotes(samples, rateHz);
  ASSERT_EQ(notes.size(), 14u);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(i);
    const double wantedHz = kScaleHz[i % 7];
    EXPECT_NEAR(notes[i].frequencyHz, wantedHz, wantedHz * 0.01);
    EXPECT_NEAR(notes[i].lengthMs, 31 * kTickMs, 2.0);
    if (i > 0) {
      // One note every 35 ticks, from the first note of the first tune to the last of the second.
      EXPECT_NEAR(notes[i].startMs - notes[i - 1].startMs, 35 * kTickMs, 0.2);
    }
  }
}

// With sound turned off the output is silent without a word; when no audio device opens it is
// silent too, and one line says why.
TEST(SdlToneOutput, FallsBackToSilence) {
  std::string warning = "stale";
  auto muted = platform::openToneOutput({.sound = false}, warning);
  EXPECT_NE(dynamic_cast<platform::SilentTones*>(muted.get()), nullptr);
  EXPECT_EQ(warning, "");

  setenv("SDL_AUDIODRIVER", "slivo-no-such-driver", 1);
  auto absent = platform::openToneOutput({.sound = true}, warning);
  EXPECT_NE(dynamic_cast<platform::SilentTones*>(absent.get()), nullptr);
  EXPECT_NE(warning, "");
  EXPECT_EQ(warning.find('\n'), std::string::npos);
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
