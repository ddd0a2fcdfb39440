// SPDX-License-Identifier: GPL-2.0-or-later
// The browser's entry point: the game on the page, run after run, each run recorded for saving; a
// recording the page is handed (a file, a link) is watched as a run of its own, with the replay's
// controls (web_watch.h: only the full module watches).
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/session.h"
#include "app/web_kept.h"
#include "app/web_watch.h"
#include "platform/recording/recording_writer.h"
#include "platform/web/web_bridge.h"
#include "platform/web/web_frontend.h"

int main() {
  slivo_web_init(platform::web::kCanvasWidth, platform::web::kCanvasHeight);
  // A page has no process to end: when the program ends, the page keeps its last picture, says
  // so, and starts a fresh run when asked.
  for (;;) {
    // A recording already there (handed over as the page loaded) is watched first, before a run
    // that would be kept only to be ended at its first frame.
    if (!app::web::offeredPace() && slivo_web_replay_offered() != 0) app::web::takeOffered();
    app::Session session;
    const std::optional<console::Pace> watchedPace = app::web::offeredPace();
    const bool replaying = watchedPace.has_value();
    // A replay's clock runs at the recorded pace, and so is it shown.
    const console::Pace pace = watchedPace.value_or(console::Pace{});
    platform::web::WebFrontend machine(pace, app::web::takeOffered);
    // A live run's recording, the one the native program writes with --record, kept in memory for
    // the page to save; a recording watched is offered as it came.
    platform::StringLineSink recording;
    std::unique_ptr<app::web::Watched> watched;
    if (replaying) {
      watched = app::web::watchOffered(machine, session);
    } else {
      session.record = &recording;
    }
    // The page's choice as this run starts; a change during the run waits for the next one.
    session.settings.modernKeys = slivo_web_modern_keys() != 0;
    // A recording watched passes its game overs again at every jump: it is offered at the end, and
    // it is not kept. A run played here is kept by the page as it goes.
    if (!replaying) {
      app::web::keepRun(&recording);
      session.onGameOver = [&](const app::GameOver& over, const game::GameState&) {
        slivo_web_game_over(recording.text().c_str());
        app::web::keepGame(over, pace);
      };
    }
    console::Machine& shown = watched ? watched->shown() : machine;
    const app::SessionResult result = app::runSession(shown, std::move(session));
    if (!replaying) app::web::keepRun(nullptr);
    const bool left = watched && watched->left();
    const std::string watchedText = watched ? watched->text() : std::string();
    watched.reset();
    // Another recording to watch: this run is over, its end not worth telling. A viewer who left
    // is back at the page's start, the question of a new run.
    if (app::web::offeredPace() || left) continue;
    // The end of the program wrote its new line after the last frame.
    machine.present(result.page, result.cursor, result.border);
    std::string message = result.message;
    if (replaying && result.status != 0) message = "the replay failed: " + message;
    machine.waitForRestart(message, replaying ? watchedText : recording.text());
  }
}
