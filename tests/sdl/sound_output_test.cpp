// SPDX-License-Identifier: GPL-2.0-or-later
// Tests of the SDL tone output: the game's tune captured through SDL's disk audio driver, and the
// silent fallback when no audio device opens.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/driver_interface.h"
#include "platform/sdl/sdl_tone_output.h"
#include "tests/support/captured_tones.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace slivo_test;

// The game's tune, queued twice (the second time as the first begins), comes out of the audio
// device as fourteen notes of the right pitches and lengths, back to back at the tune's pace. The
// source is disconnected before it goes, as the console does.
TEST(SdlToneOutput, PlaysTheTuneTwiceBackToBack) {
  // Made first, so that it goes last: after the device that writes into it has closed.
  const TempFolder folder("slivo_sound_capture_");
  ASSERT_FALSE(folder.path().empty());
  const std::string capture = folder / "capture.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  // Generous: nothing here may depend on how soon the audio thread runs.
  constexpr auto kLimit = std::chrono::seconds(30);

  int rateHz = 0;
  QueuedTones tones;
  {
    std::string error;
    auto output = platform::openSdlTones(error);
    ASSERT_NE(output, nullptr) << error;
    auto* sdl = dynamic_cast<platform::SdlToneOutput*>(output.get());
    ASSERT_NE(sdl, nullptr);
    rateHz = sdl->sampleRateHz();
    output->connect(tones);

    queueScale(tones);
    tones.queueOnNextTake(scale());
    output->tonesQueued();
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (!tones.empty() && std::chrono::steady_clock::now() < deadline) {
      output->waitForTones(tones);
    }
    ASSERT_TRUE(tones.empty());
    // Every entry taken has been rendered; the device writes each buffer before it closes.
    ASSERT_TRUE(tones.waitUntilAskedWhenEmpty(kLimit));
    output->disconnect();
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

// When no audio device opens, the driver says in one line what it tried, why it failed and what
// to do, and the choice of platform/devices.cpp goes on to the next driver or to silence.
TEST(SdlToneOutput, ADeviceThatDoesNotOpenIsRefusedWithItsReason) {
  const std::string advice = " (set SDL_AUDIODRIVER, or --mute)";
  const struct {
    const char* driver;
    const char* diskFile;  // for the disk driver: where it writes
    std::string start;     // what the line starts with; the rest is SDL's reason and the advice
  } cases[] = {
      {"slivo-no-such-driver", nullptr, "SDL's audio driver 'slivo-no-such-driver' cannot start: "},
      {"disk", "/nonexistent-folder/slivo/audio.raw", "SDL's audio driver 'disk' has no device: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    if (c.diskFile != nullptr) setenv("SDL_DISKAUDIOFILE", c.diskFile, 1);
    std::string error;
    auto absent = platform::openSdlTones(error);
    EXPECT_EQ(absent, nullptr);
    EXPECT_EQ(error.rfind(c.start, 0), 0u) << error;
    EXPECT_GT(error.size(), c.start.size() + advice.size()) << "no reason: " << error;
    EXPECT_EQ(error.substr(error.size() - advice.size()), advice) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
}

}  // namespace
