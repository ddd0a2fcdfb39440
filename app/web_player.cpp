// SPDX-License-Identifier: GPL-2.0-or-later
// The player's page watches nothing itself: it hands a recording on to the full module, so this
// module links none of the replay's code.
#include "app/web_watch.h"

namespace app::web {

bool takeOffered() {
  return false;
}

std::optional<console::Pace> offeredPace() {
  return std::nullopt;
}

std::unique_ptr<Watched> watchOffered(console::Machine&, Session&) {
  return nullptr;
}

}  // namespace app::web
