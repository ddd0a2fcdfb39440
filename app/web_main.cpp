// SPDX-License-Identifier: GPL-2.0-or-later
// The browser's entry point: the game on the page, run after run, each run recorded for saving; a
// recording the page is handed (a file, a link) is replayed as a run of its own.
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "app/session.h"
#include "app/web_kept.h"
#include "platform/recording/recording_reader.h"
#include "platform/recording/recording_writer.h"
#include "platform/shared/quoted_text.h"
#include "platform/web/web_bridge.h"
#include "platform/web/web_frontend.h"

namespace {

// The recording the page offers, its header read; nothing, with the page told why, when it
// cannot be replayed, so that a wrong file leaves the run that plays alone.
std::unique_ptr<platform::RecordingReader> takeOfferedReplay() {
  char* name = nullptr;
  char* text = slivo_web_take_replay(&name);
  std::string fileName = name != nullptr ? name : "";
  auto reader = std::make_unique<platform::RecordingReader>(
      std::make_unique<platform::TextSource>(text != nullptr ? text : ""), fileName);
  std::free(text);
  std::free(name);
  if (reader->readHeader()) return reader;
  const std::string message =
      "slivo: " + platform::quoted(fileName) + ": " + reader->error().text();
  slivo_web_refused(message.c_str());
  return nullptr;
}

}  // namespace

int main() {
  slivo_web_init(platform::web::kCanvasWidth, platform::web::kCanvasHeight);
  std::unique_ptr<platform::RecordingReader> next;
  const auto takeReplay = [&next] {
    next = takeOfferedReplay();
    return next != nullptr;
  };
  // A page has no process to end: when the program ends, the page keeps its last picture, says
  // so, and starts a fresh run when asked.
  for (;;) {
    app::Session session;
    session.replay = std::move(next);
    const bool replaying = session.replay != nullptr;
    // A replay's clock runs at the recorded pace, and so is it shown.
    const console::Pace pace = replaying ? session.replay->pace() : console::Pace{};
    platform::web::WebFrontend machine(pace, takeReplay);
    // The recording the native program writes with --record, kept in memory for the page to save
    // (a replay's writes the same lines again).
    platform::StringLineSink recording;
    session.record = &recording;
    // The page's choice as this run starts; a change during the run waits for the next one.
    session.settings.modernKeys = slivo_web_modern_keys() != 0;
    // A run played here is kept by the page as it goes; a replay watched is not.
    if (!replaying) app::web::keepRun(&recording);
    session.onGameOver = [&](const app::GameOver& over, const game::GameState&) {
      slivo_web_game_over(recording.text().c_str());
      app::web::keepGame(over, pace);
    };
    const app::SessionResult result = app::runSession(machine, std::move(session));
    app::web::keepRun(nullptr);
    // Another recording to watch: this run is over, its end not worth telling.
    if (next) continue;
    // The end of the program wrote its new line after the last frame.
    machine.present(result.page, result.cursor, result.border);
    std::string message = result.message;
    if (replaying && result.status != 0) message = "the replay failed: " + message;
    machine.waitForRestart(message, recording.text());
  }
}
