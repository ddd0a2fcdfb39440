// SPDX-License-Identifier: GPL-2.0-or-later
// The browser's entry point: the game on the page, run after run, each run recorded for saving.
#include <string>

#include "app/session.h"
#include "platform/recording/recording_writer.h"
#include "platform/web/web_bridge.h"
#include "platform/web/web_frontend.h"

int main() {
  slivo_web_init(platform::web::kCanvasWidth, platform::web::kCanvasHeight);
  // A page has no process to end: when the program ends, the page keeps its last picture, says
  // so, and starts a fresh run when asked.
  for (;;) {
    platform::web::WebFrontend machine;
    // The recording the native program writes with --record, kept in memory for the page to save.
    platform::StringLineSink recording;
    app::Session session;
    session.record = &recording;
    // The page's choice as this run starts; a change during the run waits for the next one.
    session.settings.modernKeys = slivo_web_modern_keys() != 0;
    session.onGameOver = [&](const app::GameOver&, const game::GameState&) {
      slivo_web_game_over(recording.text().c_str());
    };
    const app::SessionResult result = app::runSession(machine, std::move(session));
    // The end of the program wrote its new line after the last frame.
    machine.present(result.page, result.cursor, result.border);
    machine.waitForRestart(result.message, recording.text());
  }
}
