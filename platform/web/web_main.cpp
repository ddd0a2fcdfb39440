// The browser's entry point: the game on the page, run after run, each run recorded for saving.
#include <sstream>
#include <string>

#include "console/console.h"
#include "game/game.h"
#include "platform/replay/recording_machine.h"
#include "platform/web/web_bridge.h"
#include "platform/web/web_machine.h"

int main() {
  slivo_web_init(platform::web::kCanvasWidth, platform::web::kCanvasHeight);
  // A page has no process to end: when the program ends, the page keeps its last picture, says
  // so, and starts a fresh run when asked.
  for (;;) {
    platform::web::WebMachine machine;
    // The recording the native program writes with --record, kept in memory for the page to save.
    std::ostringstream recording;
    platform::RecordingMachine recorder(machine, recording, console::Pace{});
    console::Console console(recorder);
    game::Hooks hooks;
    hooks.onGameOver = [&] {
      recorder.writeCheck(console.framesPlayed(), console.page());
      slivo_web_game_over(recording.str().c_str());
    };
    std::string message;
    try {
      game::runProgram(console, hooks);
    } catch (const console::ProgramEnd& end) {
      message = end.message;
    }
    recorder.writeCheck(console.framesPlayed(), console.page());
    recorder.finish(console.framesPlayed());
    // The end of the program wrote its new line after the last frame.
    machine.present(console.page(), console.cursor(), console.border());
    machine.waitForRestart(message, recording.str());
  }
}
