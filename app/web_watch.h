// SPDX-License-Identifier: GPL-2.0-or-later
// The recordings the page hands the program to watch. Two modules are linked from the same entry
// point: the full page's (web_watch.cpp), which watches them with the viewer, and the player's
// (web_player.cpp), which has none of the replay's code and is never handed one (its page hands
// a recording on to the full module instead).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/session.h"
#include "console/machine.h"
#include "console/pace.h"

namespace app::web {

// A recording being watched: the viewer, and the seeking it drives, for as long as it lives.
class Watched {
 public:
  virtual ~Watched() = default;
  // The machine the run is shown on, the viewer over the frontend.
  virtual console::Machine& shown() = 0;
  // Whether the viewer asked to leave (the page then goes back to its start).
  virtual bool left() const = 0;
  // The recording as it came, for the page to offer for saving.
  virtual const std::string& text() const = 0;
};

// Takes the recording the page offers, its header read; false, with the page told why, when it
// cannot be watched, so that a wrong file leaves the run that plays alone.
bool takeOffered();
// The pace of the recording taken and not yet watched; nothing when there is none.
std::optional<console::Pace> offeredPace();
// Puts the recording taken into `session`, to be watched on `frontend` with the viewer's controls.
std::unique_ptr<Watched> watchOffered(console::Machine& frontend, Session& session);

}  // namespace app::web
