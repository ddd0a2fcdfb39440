// SPDX-License-Identifier: GPL-2.0-or-later
// Tests of the joystick reader: pipes stand in for /dev/input/js0 and js1, written as the kernel
// writes js_event records; closing a pipe is a pad unplugged.
#include "platform/linux/joystick_gamepads.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tests/support/pad_sink.h"
#include "tests/support/temp_folder.h"

namespace {

using console::StickCounts;

using RecordingSink = slivo_test::PadSink;

js_event record(int type, int number, int value) {
  js_event event{};
  event.type = static_cast<__u8>(type);
  event.number = static_cast<__u8>(number);
  event.value = static_cast<__s16>(value);
  return event;
}

// A fake device node: a named pipe the reader opens, and our end of it.
class FakePad {
 public:
  explicit FakePad(std::string path) : path_(std::move(path)) {
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0) << path_;
    // Read and write, so that the reader never meets a pipe without a writer before unplug().
    fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
  }
  ~FakePad() { unplug(); }

  // The records the kernel sends on opening: every axis and button as it stands.
  void initialState(int axes, int buttons) {
    for (int i = 0; i < axes; ++i)
      send(JS_EVENT_AXIS | JS_EVENT_INIT, i, 0);
    for (int i = 0; i < buttons; ++i)
      send(JS_EVENT_BUTTON | JS_EVENT_INIT, i, 0);
  }
  void axis(int number, int value) { send(JS_EVENT_AXIS, number, value); }
  void button(int number, bool down) { send(JS_EVENT_BUTTON, number, down ? 1 : 0); }
  // A button found down on opening, as the kernel reports it among the records of the state.
  void heldOnOpening(int number) { send(JS_EVENT_BUTTON | JS_EVENT_INIT, number, 1); }
  // Many records at one go, as a pad that sends faster than the game reads; the pipe is made
  // large enough to hold them all.
  void flood(const std::vector<js_event>& records) {
    const std::size_t bytes = records.size() * sizeof(js_event);
    ASSERT_GE(fcntl(fd_, F_SETPIPE_SZ, static_cast<int>(bytes)), static_cast<int>(bytes));
    ASSERT_EQ(write(fd_, records.data(), bytes), static_cast<ssize_t>(bytes));
  }

  void unplug() {
    if (fd_ < 0) return;
    close(fd_);
    unlink(path_.c_str());
    fd_ = -1;
  }

 private:
  void send(int type, int number, int value) {
    const js_event event = record(type, number, value);
    ASSERT_EQ(write(fd_, &event, sizeof event), static_cast<ssize_t>(sizeof event));
  }

  std::string path_;
  int fd_ = -1;
};

class JoystickGamepads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    prefix_ = dir_ / "js";
  }

  slivo_test::TempFolder dir_{"slivo_js_"};
  std::string prefix_;
  RecordingSink sink_;
};

constexpr StickCounts kCentred{128, 128, 128, 128};

// Nothing is delivered before a pad is seen; a pad's first appearance tells the console its
// joystick A is centred, and from then on only changes come, in the port's button order.
TEST_F(JoystickGamepads, MapsOnePadAsJoystickA) {
  platform::JoystickGamepads pads(prefix_, std::chrono::milliseconds(0));
  pads.poll(sink_);
  EXPECT_TRUE(sink_.sticks.empty());
  EXPECT_TRUE(sink_.buttons.empty());

  FakePad pad(prefix_ + "0");
  pad.initialState(8, 12);
  pads.poll(sink_);
  EXPECT_EQ(sink_.sticks, std::vector<StickCounts>{kCentred});
  EXPECT_TRUE(sink_.buttons.empty());
  sink_.clear();
  pads.poll(sink_);
  EXPECT_TRUE(sink_.sticks.empty());

  struct Case {
    const char* what;
    bool isAxis;
    int number;
    int value;
    std::vector<StickCounts> sticks;
    std::vector<std::pair<int, bool>> buttons;
  };
  const Case cases[] = {
      {"stick left", true, 0, -32767, {{0, 128, 128, 128}}, {}},
      {"stick down", true, 1, 32767, {{0, 255, 128, 128}}, {}},
      {"stick back", true, 0, 0, {{128, 255, 128, 128}}, {}},
      {"stick in the dead zone", true, 1, 5000, {{128, 128, 128, 128}}, {}},
      {"d-pad right", true, 6, 32767, {{255, 128, 128, 128}}, {}},
      {"d-pad up", true, 7, -32767, {{255, 0, 128, 128}}, {}},
      {"d-pad let go", true, 6, 0, {{128, 0, 128, 128}}, {}},
      {"d-pad up let go", true, 7, 0, {{128, 128, 128, 128}}, {}},
      {"an axis not read", true, 3, 32767, {}, {}},
      {"south", false, 0, 1, {}, {{1, true}}},
      {"east", false, 1, 1, {}, {{3, true}}},
      {"west", false, 2, 1, {}, {{2, true}}},
      {"north", false, 3, 1, {}, {{4, true}}},
      {"a button not read", false, 7, 1, {}, {}},
      {"south up", false, 0, 0, {}, {{1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink_.clear();
    if (c.isAxis) {
      pad.axis(c.number, c.value);
    } else {
      pad.button(c.number, c.value != 0);
    }
    pads.poll(sink_);
    EXPECT_EQ(sink_.sticks, c.sticks);
    EXPECT_EQ(sink_.buttons, c.buttons);
  }
}

// A second pad is joystick B; unplugging the first centres A and lets its buttons up while B
// stays; a pad plugged in again takes the free joystick A.
TEST_F(JoystickGamepads, SecondPadIsJoystickBAndUnplugFreesTheSlot) {
  platform::JoystickGamepads pads(prefix_, std::chrono::milliseconds(0));
  auto first = std::make_unique<FakePad>(prefix_ + "0");
  FakePad second(prefix_ + "1");
  first->axis(0, 32767);
  first->button(0, true);
  second.axis(1, -32767);
  second.button(0, true);
  second.button(1, true);
  pads.poll(sink_);
  EXPECT_EQ(sink_.sticks, (std::vector<StickCounts>{{255, 128, 128, 0}}));
  // A's south; B's south is latch 2 and its east latch 4.
  EXPECT_EQ(sink_.buttons, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}, {4, true}}));

  sink_.clear();
  first->unplug();
  pads.poll(sink_);
  EXPECT_EQ(sink_.sticks, (std::vector<StickCounts>{{128, 128, 128, 0}}));
  EXPECT_EQ(sink_.buttons, (std::vector<std::pair<int, bool>>{{1, false}}));

  sink_.clear();
  FakePad again(prefix_ + "0");
  again.axis(1, 32767);
  pads.poll(sink_);
  EXPECT_EQ(sink_.sticks, (std::vector<StickCounts>{{128, 255, 128, 0}}));
  EXPECT_TRUE(sink_.buttons.empty());

  sink_.clear();
  second.unplug();
  again.unplug();
  pads.poll(sink_);
  EXPECT_EQ(sink_.sticks, std::vector<StickCounts>{kCentred});
  EXPECT_EQ(sink_.buttons, (std::vector<std::pair<int, bool>>{{2, false}, {4, false}}));
}

// After releaseAll the pads' unchanged state is not delivered again; the next change is.
TEST_F(JoystickGamepads, ReleaseAllHoldsUntilThePadsChange) {
  platform::JoystickGamepads pads(prefix_, std::chrono::milliseconds(0));
  pads.releaseAll(sink_);
  EXPECT_TRUE(sink_.sticks.empty());

  FakePad pad(prefix_ + "0");
  pad.axis(0, -32767);
  pad.button(3, true);
  pads.poll(sink_);
  sink_.clear();
  pads.releaseAll(sink_);
  EXPECT_EQ(sink_.sticks, std::vector<StickCounts>{kCentred});
  EXPECT_EQ(sink_.buttons, (std::vector<std::pair<int, bool>>{{4, false}}));

  sink_.clear();
  pads.poll(sink_);
  EXPECT_TRUE(sink_.sticks.empty());
  EXPECT_TRUE(sink_.buttons.empty());

  pad.button(3, false);
  pads.poll(sink_);
  EXPECT_EQ(sink_.sticks, (std::vector<StickCounts>{{0, 128, 128, 128}}));
  EXPECT_TRUE(sink_.buttons.empty());
}

// At the question a press of south or Start types Y and Enter, of east or Back N and Enter (Start
// and Back are buttons 7 and 6 of a device without a button map), from either pad. A press and
// its release between two polls count; a button down on opening, held from before, or pressed
// outside the question does not.
TEST_F(JoystickGamepads, PressesAtTheQuestionTypeTheAnswer) {
  platform::JoystickGamepads pads(prefix_, std::chrono::milliseconds(0));
  FakePad first(prefix_ + "0");
  first.initialState(8, 11);
  first.heldOnOpening(0);
  EXPECT_FALSE(pads.pollQuestion(sink_));
  EXPECT_EQ(sink_.keys, "");
  EXPECT_EQ(sink_.buttons, (std::vector<std::pair<int, bool>>{{1, true}}))
      << "the buttons are delivered at the question as at any poll";
  FakePad second(prefix_ + "1");
  second.initialState(8, 11);
  pads.poll(sink_);

  struct Step {
    const char* what;
    FakePad& pad;
    std::vector<std::pair<int, bool>> buttons;
    bool question;
    std::string keys;
  };
  const Step steps[] = {
      {"south let go", first, {{0, false}}, true, ""},
      {"south", first, {{0, true}}, true, "Y\r"},
      {"south held", first, {}, true, ""},
      {"south let go again", first, {{0, false}}, true, ""},
      {"Start pressed and let go between polls", first, {{7, true}, {7, false}}, true, "Y\r"},
      {"east", first, {{1, true}, {1, false}}, true, "N\r"},
      {"Back", first, {{6, true}}, true, "N\r"},
      {"Back let go", first, {{6, false}}, true, ""},
      {"west and north", first, {{2, true}, {3, true}, {2, false}, {3, false}}, true, ""},
      {"south pressed twice", first, {{0, true}, {0, false}, {0, true}}, true, "Y\rY\r"},
      {"south let go outside the question", first, {{0, false}}, false, ""},
      {"south outside the question", first, {{0, true}}, false, ""},
      {"then held at the question", first, {}, true, ""},
      {"the second pad's Start", second, {{7, true}}, true, "Y\r"},
      {"the second pad's east", second, {{1, true}}, true, "N\r"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    sink_.clear();
    for (const auto& [number, down] : step.buttons)
      step.pad.button(number, down);
    if (step.question) {
      EXPECT_EQ(pads.pollQuestion(sink_), !step.keys.empty());
    } else {
      pads.poll(sink_);
    }
    EXPECT_EQ(sink_.keys, step.keys);
  }
}

// A device that says what its axes and buttons are is read by that: the d-pad and the face buttons
// wherever its driver numbers them. One that cannot say is read as MapsOnePadAsJoystickA shows.
TEST_F(JoystickGamepads, ReadsEachAxisAndButtonAsTheDeviceSaysItIs) {
  struct Input {
    bool isAxis;
    int number;
    int value;
    std::vector<StickCounts> sticks;
    std::vector<std::pair<int, bool>> buttons;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> axisCodes;
    std::vector<std::uint16_t> buttonCodes;
    std::vector<Input> inputs;
  };
  const Case cases[] = {
      {"a pad with its hat on axes 4 and 5, north before west",
       {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_HAT0X, ABS_HAT0Y, ABS_RY, ABS_RZ},
       {BTN_A, BTN_B, BTN_X, BTN_Y, BTN_TL, BTN_TR},
       {{true, 4, 32767, {{255, 128, 128, 128}}, {}},
        {true, 5, -32767, {{255, 0, 128, 128}}, {}},
        {true, 6, 32767, {}, {}},  // not a hat on this pad
        {true, 4, 0, {{128, 0, 128, 128}}, {}},
        {false, 2, 1, {}, {{4, true}}},  // north: B's second
        {false, 3, 1, {}, {{2, true}}},  // west: B's first
        {false, 1, 1, {}, {{3, true}}},
        {false, 4, 1, {}, {}}}},
      {"a pad with its stick after other axes and its d-pad as buttons",
       {ABS_RX, ABS_RY, ABS_X, ABS_Y},
       {BTN_DPAD_UP, BTN_DPAD_DOWN, BTN_DPAD_LEFT, BTN_DPAD_RIGHT, BTN_EAST, BTN_SOUTH},
       {{true, 0, 32767, {}, {}},
        {true, 2, -32767, {{0, 128, 128, 128}}, {}},
        {true, 2, 0, {{128, 128, 128, 128}}, {}},
        {false, 3, 1, {{255, 128, 128, 128}}, {}},
        {false, 0, 1, {{255, 0, 128, 128}}, {}},
        {false, 5, 1, {}, {{1, true}}},
        {false, 4, 1, {}, {{3, true}}}}},
      {"a joystick: trigger, thumb, thumb 2, top",
       {ABS_X, ABS_Y, ABS_THROTTLE},
       {BTN_TOP, BTN_TRIGGER, BTN_THUMB2, BTN_THUMB},
       {{true, 2, 32767, {}, {}},
        {false, 1, 1, {}, {{1, true}}},
        {false, 3, 1, {}, {{3, true}}},
        {false, 2, 1, {}, {{2, true}}},
        {false, 0, 1, {}, {{4, true}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int askedFd = -1;
    platform::JoystickGamepads pads(prefix_, std::chrono::milliseconds(0), [&](int fd) {
      askedFd = fd;
      return std::optional(platform::JoystickLayout::fromCodes(c.axisCodes, c.buttonCodes));
    });
    FakePad pad(prefix_ + "0");
    pad.initialState(static_cast<int>(c.axisCodes.size()), static_cast<int>(c.buttonCodes.size()));
    sink_.clear();
    pads.poll(sink_);
    EXPECT_GE(askedFd, 0);
    EXPECT_EQ(sink_.sticks, std::vector<StickCounts>{kCentred});
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
      SCOPED_TRACE(i);
      const Input& input = c.inputs[i];
      sink_.clear();
      if (input.isAxis) {
        pad.axis(input.number, input.value);
      } else {
        pad.button(input.number, input.value != 0);
      }
      pads.poll(sink_);
      EXPECT_EQ(sink_.sticks, input.sticks);
      EXPECT_EQ(sink_.buttons, input.buttons);
    }
  }
}

// What the device node of a pipe answers: it cannot say, so the fixed numbering is used.
TEST_F(JoystickGamepads, AskingADeviceThatCannotSayGivesNothing) {
  FakePad pad(prefix_ + "0");
  const int fd = ::open((prefix_ + "0").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(platform::askJoystickLayout(fd).has_value());
  close(fd);
}

// New devices are looked for only once every rescan interval.
TEST_F(JoystickGamepads, LooksForNewPadsOnlyEveryInterval) {
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  platform::JoystickGamepads pads(prefix_, std::chrono::milliseconds(200),
                                  platform::askJoystickLayout, [&] { return now; });
  pads.poll(sink_);
  FakePad pad(prefix_ + "0");
  now += std::chrono::milliseconds(199);
  pads.poll(sink_);
  EXPECT_TRUE(sink_.sticks.empty());
  now += std::chrono::milliseconds(1);
  pads.poll(sink_);
  EXPECT_EQ(sink_.sticks, std::vector<StickCounts>{kCentred});
}

// A node that never runs dry (here /dev/zero, whose records change nothing) is read for a bounded
// while at every poll: the polls return, and the pad is there, centred. Were the reading unbounded,
// the first poll would never return.
TEST_F(JoystickGamepads, ANodeThatAlwaysHasDataDoesNotHoldThePoll) {
  ASSERT_EQ(symlink("/dev/zero", (prefix_ + "0").c_str()), 0);
  platform::JoystickGamepads pads(prefix_, std::chrono::milliseconds(0));
  pads.poll(sink_);
  EXPECT_EQ(sink_.sticks, std::vector<StickCounts>{kCentred});
  sink_.clear();
  EXPECT_FALSE(pads.pollQuestion(sink_));
  pads.poll(sink_);
  EXPECT_TRUE(sink_.sticks.empty());
  EXPECT_TRUE(sink_.buttons.empty());
}

// A flood of records, ending with the stick left and south down, is caught up with in a bounded
// number of polls, each of bounded work, and what then stands is the flood's last word on each axis
// and button; until then the polls show the flood's earlier values.
TEST_F(JoystickGamepads, AFloodOfRecordsEndsOnTheLatestState) {
  struct Case {
    const char* what;
    std::size_t records;
    int polls;  // to catch up with the whole flood
  };
  constexpr std::size_t kOnePoll =
      platform::JoystickGamepads::kRecordsPerPoll + platform::JoystickGamepads::kBacklogRecords;
  const Case cases[] = {
      {"a few more than read one by one", platform::JoystickGamepads::kRecordsPerPoll + 10, 1},
      {"as many as one poll reads", kOnePoll, 1},
      {"three polls' worth", 3 * kOnePoll, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::JoystickGamepads pads(prefix_, std::chrono::milliseconds(0));
    FakePad pad(prefix_ + "0");
    pad.initialState(8, 11);
    pads.poll(sink_);
    std::vector<js_event> flood;
    for (std::size_t i = 0; flood.size() + 2 < c.records; ++i) {
      flood.push_back(record(JS_EVENT_AXIS, 0, i % 2 == 0 ? 32767 : 0));
      flood.push_back(record(JS_EVENT_BUTTON, 0, i % 2 == 0 ? 1 : 0));
    }
    flood.resize(c.records - 2, record(JS_EVENT_AXIS, 3, 0));
    flood.push_back(record(JS_EVENT_AXIS, 0, -32767));
    flood.push_back(record(JS_EVENT_BUTTON, 0, 1));
    pad.flood(flood);

    for (int poll = 1; poll < c.polls; ++poll) {
      SCOPED_TRACE(poll);
      sink_.clear();
      pads.poll(sink_);
      for (const StickCounts& sticks : sink_.sticks)
        EXPECT_NE(sticks, (StickCounts{0, 128, 128, 128})) << "read to the end at one poll";
    }
    sink_.clear();
    pads.poll(sink_);
    ASSERT_FALSE(sink_.sticks.empty());
    EXPECT_EQ(sink_.sticks.back(), (StickCounts{0, 128, 128, 128}));
    ASSERT_FALSE(sink_.buttons.empty());
    EXPECT_EQ(sink_.buttons.back(), (std::pair<int, bool>{1, true}));
    sink_.clear();
    pads.poll(sink_);
    EXPECT_TRUE(sink_.sticks.empty()) << "the whole flood was read";
    EXPECT_TRUE(sink_.buttons.empty());
  }
}

}  // namespace
