// A pad at the joystick question: which presses answer, and that a held button answers once.
#include "platform/question_pad.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Keys = std::vector<std::string>;
// The letter comes first, then the carriage return; the comparisons below check both keys and
// their order.
const Keys kYes{"Y", "\r"};
const Keys kNo{"N", "\r"};

// The pointer to member lets a table row name the one button that is down; the rest of the pad
// keeps its defaults.
PadState with(bool PadState::*button) {
  PadState pad;
  pad.*button = true;
  return pad;
}

TEST(QuestionPad, PressesThatAnswer) {
  struct Case {
    const char* what;
    PadState previous;
    PadState current;
    Keys keys;
  };
  // Start and Back go down in the same reading, and yes is expected to win.
  PadState both = with(&PadState::start);
  both.back = true;
  PadState stickRight;
  stickRight.x = 32767;
  const Case cases[] = {
      {"Start", {}, with(&PadState::start), kYes},
      {"south", {}, with(&PadState::south), kYes},
      {"Back", {}, with(&PadState::back), kNo},
      {"east", {}, with(&PadState::east), kNo},
      {"yes and no at once", {}, both, kYes},
      {"west is no answer", {}, with(&PadState::west), {}},
      {"north is no answer", {}, with(&PadState::north), {}},
      {"the d-pad is no answer", {}, with(&PadState::down), {}},
      {"nor is the stick", {}, stickRight, {}},
      {"Start held", with(&PadState::start), with(&PadState::start), {}},
      {"east held", with(&PadState::east), with(&PadState::east), {}},
      {"Start let go", with(&PadState::start), {}, {}},
      {"south held, then Back", with(&PadState::south),
       [] {
         // South is down in both readings, so Back alone is a new press and the answer is no, even
         // with a yes button held.
         PadState p = with(&PadState::south);
         p.back = true;
         return p;
       }(),
       kNo},
  };
  for (const Case& c : cases)
    EXPECT_EQ(questionKeys(c.previous, c.current), c.keys) << c.what;
}

TEST(QuestionPad, AHeldButtonAnswersOnce) {
  // Readings as a frontend takes them while the question waits: up, down, down, up, down.
  const PadState up;
  const PadState down = with(&PadState::south);
  const PadState readings[] = {up, down, down, up, down};
  std::vector<Keys> typed;
  PadState previous;
  for (const PadState& reading : readings) {
    typed.push_back(questionKeys(previous, reading));
    // Without this step the second down would be compared with up and answer again.
    previous = reading;
  }
  // Only the second and fifth readings go from up to down.
  EXPECT_EQ(typed, (std::vector<Keys>{{}, kYes, {}, {}, kYes}));
}

}  // namespace
}  // namespace platform
