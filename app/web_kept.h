// SPDX-License-Identifier: GPL-2.0-or-later
// The runs played on the page, which the page keeps in the browser as they go
// (platform/web/kept_games.js): what the program tells it of each.
#pragma once

#include "app/session.h"
#include "console/pace.h"
#include "platform/recording/recording_writer.h"

namespace app::web {

// A run played on the page starts, `recording` taking its lines; the page keeps it from now on.
// nullptr: that run has ended (its last lines written), or a replay is watched, which is not kept.
void keepRun(const platform::StringLineSink* recording);
// A game of the run kept is over: its number, passes, score and length at `pace`.
void keepGame(const GameOver& game, const console::Pace& pace);

}  // namespace app::web
