// SPDX-License-Identifier: GPL-2.0-or-later
// A pad's answer to the question: which presses type Y or N and Enter, and which type nothing.
#include "platform/shared/question_pad.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Checks which changes between two pad readings become keystrokes. Each case pairs an earlier and
// a later reading, built from a default state with one or two flags set, and the keys that
// questionKeys returns for the pair are joined into one string and compared with the expected
// text. The cases pin down that a button counts when it goes down, not while it is held or let go,
// and that yes and no pressed in the same reading cancel out.
PadState with(bool PadState::*button) {
  PadState pad;
  pad.*button = true;
  return pad;
}

PadState with(bool PadState::*first, bool PadState::*second) {
  PadState pad;
  pad.*first = true;
  pad.*second = true;
  return pad;
}

// The bar after each key makes the split visible: Y and Enter as two keys give "Y|\r|", while one
// key holding both would give "Y\r|". No keys give an empty string.
std::string typed(const PadState& before, const PadState& now) {
  std::string keys;
  for (std::string_view key : questionKeys(before, now))
    keys += std::string(key) + "|";
  return keys;
}

TEST(QuestionPad, PressesTypeTheAnswerAndEnter) {
  struct Case {
    const char* what;
    PadState before;
    PadState now;
    std::string keys;
  };
  PadState up;
  // Sets the axis and the direction flag together, so the last case covers both ways of steering
  // left.
  PadState stickMoved;
  stickMoved.x = -32768;
  stickMoved.left = true;
  const Case cases[] = {
      {"south pressed", up, with(&PadState::south), "Y|\r|"},
      {"Start pressed", up, with(&PadState::start), "Y|\r|"},
      {"east pressed", up, with(&PadState::east), "N|\r|"},
      {"Back pressed", up, with(&PadState::back), "N|\r|"},
      {"south and Start together: one answer", up, with(&PadState::south, &PadState::start),
       "Y|\r|"},
      {"east while south is held", with(&PadState::south), with(&PadState::south, &PadState::east),
       "N|\r|"},
      {"Start while Back is held", with(&PadState::back), with(&PadState::back, &PadState::start),
       "Y|\r|"},
      {"nothing changes", up, up, ""},
      {"south held", with(&PadState::south), with(&PadState::south), ""},
      {"Back held", with(&PadState::back), with(&PadState::back), ""},
      {"south let go", with(&PadState::south), up, ""},
      {"yes and no pressed together", up, with(&PadState::south, &PadState::east), ""},
      {"Start and Back pressed together", up, with(&PadState::start, &PadState::back), ""},
      {"west pressed", up, with(&PadState::west), ""},
      {"north pressed", up, with(&PadState::north), ""},
      {"the stick and the d-pad", up, stickMoved, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(typed(c.before, c.now), c.keys) << c.what;
}

}  // namespace
}  // namespace platform
