// A pad's answer to the joystick question, the same in every frontend with pads: while the line
// editor waits, Start or the south button types "Y" then Enter, Back (Select) or the east button
// "N" then Enter, so that a pad alone can start a game.
#pragma once

#include <string>
#include <vector>

#include "platform/gamepad_mapping.h"

namespace platform {

// The keys a pad types at the question, as InputSink::keyTyped takes them: {"Y", "\r"} when Start
// or south has just gone down, {"N", "\r"} when Back or east has, else none. Only a press counts (a
// button up in `previous` and down in `current`), so a button held down types once. `previous` is
// the pad's last reading; for a pad that was not there before, a default PadState: a browser shows
// a pad only once one of its buttons is pressed, and that press answers. Should a "yes" and a "no"
// button go down in the same reading, the answer is yes.
//
// Call it only from the frontend's wait for input (Machine::waitInput), once for each pad and
// reading; the keys go to the sink after the pad's own stick and button changes, so that a
// recording holds them as typed.
std::vector<std::string> questionKeys(const PadState& previous, const PadState& current);

}  // namespace platform
