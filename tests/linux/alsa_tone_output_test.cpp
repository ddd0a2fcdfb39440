// SPDX-License-Identifier: GPL-2.0-or-later
// Tests of the ALSA tone output: the game's tune captured through a file PCM that the test defines
// in an ALSA configuration of its own, and the silent fallbacks.
#include "platform/linux/alsa_tone_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/devices.h"
#include "platform/sound/silent_tones.h"
#include "tests/support/captured_tones.h"

namespace {

using namespace slivo_test;

// An ALSA configuration of nothing but a default device that writes raw samples to a file.
class AlsaToneOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string base = ::testing::TempDir() + "slivo_alsa_" + std::to_string(getpid());
    config_ = base + ".conf";
    capture_ = base + ".raw";
    std::ofstream(config_) << "pcm.!default {\n  type file\n  slave { pcm { type null } }\n"
                           << "  file \"" << capture_ << "\"\n  format \"raw\"\n}\n";
    setenv("ALSA_CONFIG_PATH", config_.c_str(), 1);
    unsetenv("SLIVO_ALSA_DEVICE");
  }
  void TearDown() override {
    unsetenv("ALSA_CONFIG_PATH");
    unsetenv("SLIVO_ALSA_DEVICE");
    std::remove(config_.c_str());
    std::remove(capture_.c_str());
  }

  std::vector<float> captured() const {
    std::ifstream file(capture_, std::ios::binary);
    EXPECT_TRUE(file) << capture_;
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
  }

  std::string config_;
  std::string capture_;
};

// The game's tune, queued twice (the second time as the first begins), comes out as fourteen notes
// of the right pitches and lengths, back to back at the tune's pace; queued once more after the
// output has fallen idle and gone to sleep, it wakes it and comes out again. The null device takes
// samples as fast as they come, so the capture shows what was written, not when. The source is
// disconnected before it goes, as the console does.
TEST_F(AlsaToneOutput, PlaysTheTuneBackToBackAndAfterSleeping) {
  // Generous: nothing here may depend on how soon the writing thread runs.
  constexpr auto kLimit = std::chrono::seconds(30);
  int rateHz = 0;
  QueuedTones tones;
  {
    std::string warning;
    auto output = platform::openToneOutput({.sound = true}, warning);
    ASSERT_EQ(warning, "");
    auto* alsa = dynamic_cast<platform::AlsaToneOutput*>(output.get());
    ASSERT_NE(alsa, nullptr);
    rateHz = alsa->sampleRateHz();
    output->connect(tones);

    auto playOut = [&] {
      const auto deadline = std::chrono::steady_clock::now() + kLimit;
      while (!tones.empty() && std::chrono::steady_clock::now() < deadline) {
        output->waitForTones(tones);
      }
      ASSERT_TRUE(tones.empty());
    };
    queueScale(tones);
    tones.queueOnNextTake(scale());
    output->tonesQueued();
    playOut();
    ASSERT_TRUE(alsa->waitUntilAsleep(kLimit));
    queueScale(tones);
    output->tonesQueued();
    playOut();
    // Everything taken has been rendered: the last note is complete.
    ASSERT_TRUE(tones.waitUntilAskedWhenEmpty(kLimit));
    output->disconnect();
  }

  const std::vector<Note> notes = findNotes(captured(), rateHz);
  ASSERT_EQ(notes.size(), 21u);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(i);
    const double wantedHz = kScaleHz[i % 7];
    EXPECT_NEAR(notes[i].frequencyHz, wantedHz, wantedHz * 0.01);
    EXPECT_NEAR(notes[i].lengthMs, 31 * kTickMs, 2.0);
    if (i > 0 && i != 14) {
      EXPECT_NEAR(notes[i].startMs - notes[i - 1].startMs, 35 * kTickMs, 0.2);
    }
  }
  // Between the second tune and the third, the stretch of silence before the output slept.
  EXPECT_GT(notes[14].startMs - notes[13].startMs, 35 * kTickMs + 200.0);
}

// Once disconnect returns, the source is never asked again, by the thread or by the fade-out of a
// wave still sounding as the output closes.
TEST_F(AlsaToneOutput, NeverTouchesADisconnectedSource) {
  class WatchedTones final : public console::ToneSource {
   public:
    std::optional<Tone> takeTone() override {
      EXPECT_FALSE(gone) << "a tone taken after disconnect";
      std::lock_guard lock(mutex);
      ++taken;
      changed.notify_all();
      return Tone{440, 1000};  // always sounding
    }
    std::atomic<bool> gone = false;
    std::mutex mutex;
    std::condition_variable changed;
    int taken = 0;
  };
  WatchedTones tones;
  std::string warning;
  auto output = platform::openToneOutput({.sound = true}, warning);
  ASSERT_EQ(warning, "");
  output->connect(tones);
  output->tonesQueued();
  {
    std::unique_lock lock(tones.mutex);
    ASSERT_TRUE(
        tones.changed.wait_for(lock, std::chrono::seconds(30), [&] { return tones.taken > 0; }));
  }
  output->disconnect();
  tones.gone = true;
  // Neither waiting for room nor a new connection brings it back.
  output->waitForTones(tones);
  output->connect(tones);
  output->tonesQueued();
  output.reset();
}

// Runs `open` with stderr caught; returns what was written there.
template <typename Open>
std::string stderrOf(Open open) {
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  char path[] = "/tmp/slivo_stderr_XXXXXX";
  const int file = mkstemp(path);
  dup2(file, STDERR_FILENO);
  open();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text;
  char buffer[512];
  lseek(file, 0, SEEK_SET);
  for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(file);
  unlink(path);
  return text;
}

// With sound turned off the output is silent without a word. A device that does not open, or a
// device setting that is not a plain name, leaves it silent too, with one line saying why, and
// nothing of ALSA's own on stderr.
TEST_F(AlsaToneOutput, FallsBackToSilence) {
  std::string warning = "stale";
  auto muted = platform::openToneOutput({.sound = false}, warning);
  EXPECT_NE(dynamic_cast<platform::SilentTones*>(muted.get()), nullptr);
  EXPECT_EQ(warning, "");

  for (const char* device : {"slivo_no_such_device", "hw:97,0", "file:'|touch /tmp/x',raw"}) {
    SCOPED_TRACE(device);
    setenv("SLIVO_ALSA_DEVICE", device, 1);
    std::unique_ptr<platform::ToneOutput> absent;
    const std::string printed =
        stderrOf([&] { absent = platform::openToneOutput({.sound = true}, warning); });
    EXPECT_NE(dynamic_cast<platform::SilentTones*>(absent.get()), nullptr);
    EXPECT_EQ(warning.rfind("slivo: no sound: ", 0), 0u) << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos);
    EXPECT_EQ(printed, "");
  }
}

}  // namespace
