// SPDX-License-Identifier: GPL-2.0-or-later
// What a session plays a replay through, for Session::watching: the program names it, so that what
// never watches (the page's player) links none of the replay's code.
#pragma once

#include <memory>

#include "app/session.h"

namespace app {

// The replay's reader, its header read, and as `session` asks for them the scout, the controls,
// the seeking and the replay machine, stacked over `frontend` in runSession's one order.
std::unique_ptr<ReplayStack> makeReplayStack(console::Machine& frontend,
                                             Session& session,
                                             SessionResult& result);

}  // namespace app
