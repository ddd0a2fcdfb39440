// SPDX-License-Identifier: GPL-2.0-or-later
// The page's side of the kept games: it is told as a run starts, as each game ends and as the run
// ends, and reads the recording so far whenever it stores (a page hidden or closed mid-run too).
#include "app/web_kept.h"

#include <emscripten.h>

#include "app/keep/kept_games.h"
#include "platform/web/web_bridge.h"

namespace {

const platform::StringLineSink* gRun = nullptr;

}  // namespace

namespace app::web {

void keepRun(const platform::StringLineSink* recording) {
  if (recording == nullptr && gRun != nullptr) slivo_web_kept_run_ended();
  gRun = recording;
  if (gRun != nullptr) slivo_web_kept_run_started();
}

void keepGame(const GameOver& game, const console::Pace& pace) {
  if (gRun == nullptr) return;
  const double seconds = static_cast<double>(game.passes) / pace.framesPerSecond();
  slivo_web_kept_game(game.number, static_cast<double>(game.passes), game.score,
                      keep::formatLength(seconds).c_str());
}

}  // namespace app::web

extern "C" {

// The recording of the run kept so far; nullptr while none is played.
EMSCRIPTEN_KEEPALIVE const char* slivo_web_kept_so_far() {
  return gRun != nullptr ? gRun->text().c_str() : nullptr;
}

}  // extern "C"
