// SPDX-License-Identifier: GPL-2.0-or-later
// A pad's answer to the question.
#include "platform/shared/question_pad.h"

namespace platform {

std::vector<std::string_view> questionKeys(const PadState& before, const PadState& now) {
  auto pressed = [](bool was, bool is) { return is && !was; };
  const bool yes = pressed(before.south, now.south) || pressed(before.start, now.start);
  const bool no = pressed(before.east, now.east) || pressed(before.back, now.back);
  if (yes == no) return {};
  return {yes ? "Y" : "N", "\r"};
}

}  // namespace platform
