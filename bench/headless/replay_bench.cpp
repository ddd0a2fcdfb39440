// Passes a second of a long headless replay: a generated recording with restarts, played through
// the whole program (console, game, replay, headless frontend) on one core.
//
//   slivo_replay_bench [FRAMES]      (default 2,000,000)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/headless/generated_recording.h"
#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless_machine.h"
#include "platform/replay/recording.h"
#include "platform/replay/replay_machine.h"

int main(int argc, char** argv) {
  const long long frames = argc > 1 ? std::atoll(argv[1]) : 2000000;
  platform::RecordingError error;
  auto recording = platform::parseRecording(bench::generatedRecording(frames, 7, false), error);
  if (!recording) {
    std::fprintf(stderr, "%s\n", error.text().c_str());
    return 1;
  }
  int games = 0;
  const auto start = std::chrono::steady_clock::now();
  platform::HeadlessMachine headless(recording->pace());
  platform::ReplayMachine replay(headless, *recording);
  console::Console console(replay, recording->pace());
  game::Hooks hooks;
  hooks.onGameOver = [&] { ++games; };
  try {
    game::runProgram(console, hooks);
  } catch (const console::ProgramEnd&) {
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double played = static_cast<double>(console.framesPlayed());
  std::printf("%.0f frames (passes and game-over waits), %d games, %.3f s: %.0f frames a second\n",
              played, games, seconds, played / seconds);
  return 0;
}
