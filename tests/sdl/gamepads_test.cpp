// SPDX-License-Identifier: GPL-2.0-or-later
// Tests of the gamepad reader with SDL's virtual game controllers.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/driver_interface.h"
#include "platform/sdl/sdl_gamepads.h"
#include "tests/support/pad_sink.h"

namespace {

using console::StickCounts;

using RecordingSink = slivo_test::PadSink;

// A virtual pad with the standard controller layout, plugged in for the life of the object.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.name = "Slivo test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(index);
    EXPECT_NE(joystick_, nullptr) << SDL_GetError();
    id_ = SDL_JoystickInstanceID(joystick_);
  }
  ~VirtualPad() { unplug(); }

  void axis(SDL_GameControllerAxis axis, int value) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value));
  }
  void button(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
  }
  void unplug() {
    if (joystick_ == nullptr) return;
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) == id_) SDL_JoystickDetachVirtual(index);
    }
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID id_ = -1;
};

class SdlGamepads : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a real joystick is plugged in";
    std::string error;
    pads_ = platform::openSdlGamepads(error);
    ASSERT_NE(pads_, nullptr) << error;
  }
  void TearDown() override {
    pads_.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  // The counts the console holds after one more poll.
  StickCounts poll() {
    pads_->poll(sink_);
    return sink_.sticks.empty() ? StickCounts{} : sink_.sticks.back();
  }

  std::unique_ptr<platform::GamepadInput> pads_;
  RecordingSink sink_;
};

// The left stick's x axis spans the counts from 0 (full left) to 255 (full right), rests at 128
// near the centre, and reaches the game's turning thresholds (below 70, above 170) at half way.
TEST_F(SdlGamepads, StickPositionsMapOntoCounts) {
  pads_->poll(sink_);
  EXPECT_TRUE(sink_.sticks.empty()) << "no pad was ever seen, so no joystick answers";

  VirtualPad pad;
  EXPECT_EQ(poll(), (StickCounts{128, 128, 128, 128}));

  struct Case {
    int value;
    int lowest;
    int highest;
  };
  const Case cases[] = {
      {-32768, 0, 0},    {-29000, 10, 25},  {-18000, 55, 69},   // turning left
      {-15000, 70, 85},  {-8000, 128, 128}, {0, 128, 128},      // not turning
      {8000, 128, 128},  {15000, 160, 170},                     //
      {18000, 171, 180}, {29000, 225, 245}, {32767, 255, 255},  // turning right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, c.value);
    const StickCounts counts = poll();
    EXPECT_GE(counts[0], c.lowest);
    EXPECT_LE(counts[0], c.highest);
    EXPECT_EQ(counts[1], 128);
  }

  // The d-pad pushes the stick to its ends; the y axis works the same way, small counts up.
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  EXPECT_EQ(poll(), (StickCounts{0, 128, 128, 128}));
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  EXPECT_EQ(poll(), (StickCounts{255, 128, 128, 128}));
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
  EXPECT_EQ(poll(), (StickCounts{128, 0, 128, 128}));

  // Only changes are delivered.
  const std::size_t delivered = sink_.sticks.size();
  pads_->poll(sink_);
  pads_->poll(sink_);
  EXPECT_EQ(sink_.sticks.size(), delivered);
}

// Face buttons reach the console's four buttons; a pad plugged in later becomes joystick B; a pad
// unplugged leaves its joystick centred with its buttons up.
TEST_F(SdlGamepads, ButtonsAndPadsComingAndGoing) {
  VirtualPad first;
  poll();
  const std::pair<SDL_GameControllerButton, int> faces[] = {
      {SDL_CONTROLLER_BUTTON_A, 1},  // south: A first
      {SDL_CONTROLLER_BUTTON_B, 3},  // east: A second
      {SDL_CONTROLLER_BUTTON_X, 2},  // west: B first
      {SDL_CONTROLLER_BUTTON_Y, 4},  // north: B second
  };
  for (const auto& [button, number] : faces) {
    SCOPED_TRACE(number);
    sink_.buttons.clear();
    first.button(button, true);
    poll();
    poll();
    first.button(button, false);
    poll();
    EXPECT_EQ(sink_.buttons, (std::vector<std::pair<int, bool>>{{number, true}, {number, false}}));
  }

  VirtualPad second;
  second.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  EXPECT_EQ(poll(), (StickCounts{128, 128, 255, 128}));
  sink_.buttons.clear();
  second.button(SDL_CONTROLLER_BUTTON_A, true);
  second.button(SDL_CONTROLLER_BUTTON_B, true);
  poll();
  EXPECT_EQ(sink_.buttons, (std::vector<std::pair<int, bool>>{{2, true}, {4, true}}));

  // The first pad goes while pushed left with its south button held; the second stays joystick B.
  first.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  first.button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(poll(), (StickCounts{0, 128, 255, 128}));
  sink_.buttons.clear();
  first.unplug();
  EXPECT_EQ(poll(), (StickCounts{128, 128, 255, 128}));
  EXPECT_EQ(sink_.buttons, (std::vector<std::pair<int, bool>>{{1, false}}));

  // Focus lost: everything centred and up, and it stays so while the pads show what was held
  // then; the next change is passed on.
  sink_.buttons.clear();
  pads_->releaseAll(sink_);
  EXPECT_EQ(poll(), (StickCounts{128, 128, 128, 128}));
  EXPECT_EQ(sink_.buttons, (std::vector<std::pair<int, bool>>{{2, false}, {4, false}}));
  second.button(SDL_CONTROLLER_BUTTON_B, false);
  EXPECT_EQ(poll(), (StickCounts{128, 128, 255, 128}));
  EXPECT_EQ(sink_.buttons.back(), (std::pair<int, bool>{2, true}));
}

// At the question a press of A (south) or Start types Y and Enter, of B (east) or Back N and
// Enter; a button held from the poll before, or down when the pad is first seen, types nothing.
TEST_F(SdlGamepads, PressesAtTheQuestionTypeTheAnswer) {
  VirtualPad pad;
  pad.button(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_FALSE(pads_->pollQuestion(sink_));
  EXPECT_EQ(sink_.sticks, std::vector<StickCounts>{(StickCounts{128, 128, 128, 128})})
      << "sticks and buttons are delivered at the question as at any poll";

  struct Step {
    const char* what;
    std::vector<std::pair<SDL_GameControllerButton, bool>> buttons;
    bool question;
    std::string keys;
  };
  const Step steps[] = {
      {"Start held", {}, true, ""},
      {"Start let go", {{SDL_CONTROLLER_BUTTON_START, false}}, true, ""},
      {"Start", {{SDL_CONTROLLER_BUTTON_START, true}}, true, "Y\r"},
      {"A while Start is held", {{SDL_CONTROLLER_BUTTON_A, true}}, true, "Y\r"},
      {"both let go",
       {{SDL_CONTROLLER_BUTTON_START, false}, {SDL_CONTROLLER_BUTTON_A, false}},
       true,
       ""},
      {"B", {{SDL_CONTROLLER_BUTTON_B, true}}, true, "N\r"},
      {"B let go, Back",
       {{SDL_CONTROLLER_BUTTON_B, false}, {SDL_CONTROLLER_BUTTON_BACK, true}},
       true,
       "N\r"},
      {"Back let go", {{SDL_CONTROLLER_BUTTON_BACK, false}}, true, ""},
      {"X and Y", {{SDL_CONTROLLER_BUTTON_X, true}, {SDL_CONTROLLER_BUTTON_Y, true}}, true, ""},
      {"A outside the question", {{SDL_CONTROLLER_BUTTON_A, true}}, false, ""},
      {"then held at the question", {}, true, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    sink_.clear();
    for (const auto& [button, down] : step.buttons)
      pad.button(button, down);
    if (step.question) {
      EXPECT_EQ(pads_->pollQuestion(sink_), !step.keys.empty());
    } else {
      pads_->poll(sink_);
    }
    EXPECT_EQ(sink_.keys, step.keys);
  }
}

}  // namespace
