// SPDX-License-Identifier: GPL-2.0-or-later
// Every choice that changes how the game plays. A recording carries it in its header, so that a
// replay plays as the run was played, whatever the command line of the replay says.
#pragma once

namespace game {

struct Settings {
  // Lower-case f, g, h and the Left, Down and Right arrows steer as F, G and H do. Off, only the
  // capital letters steer, as the game always played.
  bool modernKeys = false;

  friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace game
