// SPDX-License-Identifier: GPL-2.0-or-later
// The browser's entry point: the game on the page, run after run, each run recorded for saving; a
// recording the page is handed (a file, a link) is watched as a run of its own, with the replay's
// controls.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/replay_controls.h"
#include "app/replay_seeking.h"
#include "app/session.h"
#include "app/web_kept.h"
#include "app/web_viewer.h"
#include "platform/recording/recording_reader.h"
#include "platform/recording/recording_writer.h"
#include "platform/shared/quoted_text.h"
#include "platform/web/web_bridge.h"
#include "platform/web/web_frontend.h"

namespace {

// A recording the page offers, its header read.
struct Offered {
  std::unique_ptr<platform::RecordingReader> reader;
  std::string text;  // the whole of it, for the end ahead and for the page to save
};

// The recording the page offers; nothing, with the page told why, when it cannot be replayed, so
// that a wrong file leaves the run that plays alone.
std::optional<Offered> takeOfferedReplay() {
  char* name = nullptr;
  char* text = slivo_web_take_replay(&name);
  std::string fileName = name != nullptr ? name : "";
  Offered offered{nullptr, text != nullptr ? text : ""};
  std::free(text);
  std::free(name);
  offered.reader = std::make_unique<platform::RecordingReader>(
      std::make_unique<platform::TextSource>(offered.text), fileName);
  if (offered.reader->readHeader()) return offered;
  const std::string message =
      "slivo: " + platform::quoted(fileName) + ": " + offered.reader->error().text();
  slivo_web_refused(message.c_str());
  return std::nullopt;
}

}  // namespace

int main() {
  slivo_web_init(platform::web::kCanvasWidth, platform::web::kCanvasHeight);
  std::optional<Offered> next;
  const auto takeReplay = [&next] {
    next = takeOfferedReplay();
    return next.has_value();
  };
  // A page has no process to end: when the program ends, the page keeps its last picture, says
  // so, and starts a fresh run when asked.
  for (;;) {
    app::Session session;
    std::string watched;
    if (next) {
      session.replay = std::move(next->reader);
      watched = std::move(next->text);
      next.reset();
    }
    const bool replaying = session.replay != nullptr;
    // A replay's clock runs at the recorded pace, and so is it shown.
    const console::Pace pace = replaying ? session.replay->pace() : console::Pace{};
    platform::web::WebFrontend machine(pace, takeReplay);
    // A live run's recording, the one the native program writes with --record, kept in memory for
    // the page to save; a recording watched is offered as it came.
    platform::StringLineSink recording;
    app::SeekControl seeking;
    std::optional<app::PageViewer> viewer;
    if (replaying) {
      seeking.metEnd(app::replayEndFrame(watched, machine));
      viewer.emplace(machine, seeking);
      session.controls = app::makeReplayControls;
      session.seeking = &seeking;
      session.statusLine = &viewer->statusLine();
      session.shownPace = pace;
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
    console::Machine& shown = viewer ? static_cast<console::Machine&>(*viewer) : machine;
    const app::SessionResult result = app::runSession(shown, std::move(session));
    if (!replaying) app::web::keepRun(nullptr);
    const bool left = viewer && viewer->left();
    viewer.reset();
    // Another recording to watch: this run is over, its end not worth telling. A viewer who left
    // is back at the page's start, the question of a new run.
    if (next || left) continue;
    // The end of the program wrote its new line after the last frame.
    machine.present(result.page, result.cursor, result.border);
    std::string message = result.message;
    if (replaying && result.status != 0) message = "the replay failed: " + message;
    machine.waitForRestart(message, replaying ? watched : recording.text());
  }
}
