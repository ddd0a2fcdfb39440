// SPDX-License-Identifier: GPL-2.0-or-later
// Tests of the ALSA tone output: the game's tune captured through a file PCM that the test defines
// in an ALSA configuration of its own, and the silent fallbacks.
#include "platform/linux/alsa_tone_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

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
#include "platform/shared/end_signals.h"
#include "platform/sound/silent_tones.h"
#include "tests/support/captured_tones.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace slivo_test;

// An ALSA configuration of nothing but a default device that writes raw samples to a file.
class AlsaToneOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    config_ = folder_ / "asound.conf";
    capture_ = folder_ / "capture.raw";
    std::ofstream(config_) << "pcm.!default {\n  type file\n  slave { pcm { type null } }\n"
                           << "  file \"" << capture_ << "\"\n  format \"raw\"\n}\n";
    setenv("ALSA_CONFIG_PATH", config_.c_str(), 1);
    unsetenv("SLIVO_ALSA_DEVICE");
  }
  void TearDown() override {
    unsetenv("ALSA_CONFIG_PATH");
    unsetenv("SLIVO_ALSA_DEVICE");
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

  // The configuration, the samples and any FIFO a test adds, gone with the fixture.
  slivo_test::TempFolder folder_{"slivo-alsa-"};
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
  // In memory: no file to remove, whatever happens to the test.
  const int file = memfd_create("slivo-stderr", MFD_CLOEXEC);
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

// Each way a device fails says what was tried and what to do, in one line.
TEST_F(AlsaToneOutput, SaysWhatWasTriedAndWhatToDo) {
  const std::string advice = " (set SLIVO_ALSA_DEVICE, or --mute)";
  const struct {
    const char* device;  // null: SLIVO_ALSA_DEVICE unset
    bool noDefault;      // a configuration that defines no default device
    std::string wanted;  // the whole line, or its start when it ends in "..."
  } cases[] = {
      {nullptr, true, "slivo: no sound: ALSA has no default device" + advice},
      {"slivo_no_such_device", false,
       "slivo: no sound: ALSA device 'slivo_no_such_device' cannot be opened: No such file or "
       "directory" +
           advice},
      {"hw:97,0", false, "slivo: no sound: ALSA device 'hw:97,0' cannot be opened: ..."},
      {"file:'|touch /tmp/x',raw", false,
       "slivo: no sound: SLIVO_ALSA_DEVICE 'file:\'|touch /tmp/x\',raw' is not a plain device "
       "name such as hw:1,0 (set it to one, or --mute)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    if (c.noDefault) std::ofstream(config_) << "pcm.slivo_other { type null }\n";
    if (c.device != nullptr) setenv("SLIVO_ALSA_DEVICE", c.device, 1);
    std::string warning;
    auto output = platform::openToneOutput({.sound = true}, warning);
    EXPECT_NE(dynamic_cast<platform::SilentTones*>(output.get()), nullptr);
    const std::size_t dots = c.wanted.rfind("...");
    if (dots == c.wanted.size() - 3) {
      EXPECT_EQ(warning.substr(0, dots), c.wanted.substr(0, dots));
      EXPECT_EQ(warning.substr(warning.size() - advice.size()), advice) << warning;
    } else {
      EXPECT_EQ(warning, c.wanted);
    }
    EXPECT_EQ(warning.find('\n'), std::string::npos);
    unsetenv("SLIVO_ALSA_DEVICE");
    SetUp();
  }
}

// A device whose open never returns (a file PCM writing to a FIFO that nobody reads) does not hold
// the game: the open gives up, and the output is silent with a line saying why. Given up after
// its time, or at once when a signal that ends the program has come. Once the FIFO is read, the
// thread left with the open finishes it and closes the device again.
TEST_F(AlsaToneOutput, GivesUpADeviceThatDoesNotOpen) {
  const std::string fifo = config_ + ".fifo";
  struct Case {
    bool signalled;
    std::string wanted;
  };
  const Case cases[] = {
      {false,
       "slivo: no sound: ALSA device 'blocky' did not open within 2 seconds (set "
       "SLIVO_ALSA_DEVICE, or --mute)"},
      {true,
       "slivo: no sound: ALSA device 'blocky' was still opening as the program was ending "
       "(set SLIVO_ALSA_DEVICE, or --mute)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    std::ofstream(config_) << "pcm.blocky {\n  type file\n  slave { pcm { type null } }\n"
                           << "  file \"" << fifo << "\"\n  format \"raw\"\n}\n";
    setenv("SLIVO_ALSA_DEVICE", "blocky", 1);
    std::string warning;
    std::unique_ptr<platform::ToneOutput> output;
    {
      platform::EndSignals signals;
      if (c.signalled) raise(SIGUSR1);
      output = platform::openToneOutput({.sound = true}, warning);
      platform::EndSignals::clear();
    }
    EXPECT_NE(dynamic_cast<platform::SilentTones*>(output.get()), nullptr);
    EXPECT_EQ(warning, c.wanted);

    // The writer waits in its open, so this open returns at once; the FIFO ends when the thread
    // that was left with the device closes it.
    const int reader = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    char buffer[4096];
    for (;;) {
      pollfd readable{reader, POLLIN, 0};
      ASSERT_EQ(poll(&readable, 1, 30000), 1) << "the device was never closed";
      if (read(reader, buffer, sizeof buffer) <= 0) break;
    }
    close(reader);
    unlink(fifo.c_str());
  }
}

}  // namespace
