// A pad's answer to the joystick question.
#include "platform/question_pad.h"

namespace platform {

std::vector<std::string> questionKeys(const PadState& previous, const PadState& current) {
  const auto pressed = [&](bool PadState::*button) {
    return current.*button && !(previous.*button);
  };
  if (pressed(&PadState::start) || pressed(&PadState::south)) return {"Y", "\r"};
  if (pressed(&PadState::back) || pressed(&PadState::east)) return {"N", "\r"};
  return {};
}

}  // namespace platform
