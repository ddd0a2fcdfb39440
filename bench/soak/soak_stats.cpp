// Plays a recording headless in-process and counts what the soak run cannot see from outside: the
// games, the longest game in passes, the best score, and the heap in use as the run goes on.
//
//   slivo_soak_stats FILE
#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define SLIVO_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SLIVO_SOAK_ASAN 1
#endif
#endif
#ifdef SLIVO_SOAK_ASAN
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "console/console.h"
#include "game/skier_game.h"
#include "platform/headless/headless_machine.h"
#include "platform/replay/recording.h"
#include "platform/replay/replay_machine.h"

namespace {

// Bytes the program has allocated and not freed, from whichever allocator is in use.
std::size_t heapInUse() {
#ifdef SLIVO_SOAK_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;  // small blocks, and the large ones mapped on their own
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: slivo_soak_stats FILE\n");
    return 2;
  }
  platform::RecordingError error;
  auto recording = platform::loadRecording(argv[1], error);
  if (!recording) {
    std::fprintf(stderr, "slivo_soak_stats: %s: %s\n", argv[1], error.text().c_str());
    return 2;
  }
  const console::Pace pace = recording->pace();
  const std::int64_t frames = recording->stopFrame();
  platform::HeadlessMachine headless(pace);
  platform::ReplayMachine replay(headless, std::move(*recording));
  console::Console console(replay, pace);
  game::Hooks hooks;
  game::SkierGame game(console, hooks);

  int games = 0;
  std::int64_t longestPasses = 0;
  std::int32_t bestScore = 0;
  // The most heap in use at a game over in the second tenth of the frames, and in the last tenth;
  // nothing is kept per game, so that the count itself does not grow.
  std::size_t early = 0;
  std::size_t late = 0;
  hooks.onGameOver = [&] {
    ++games;
    longestPasses = std::max(longestPasses, game.state().tick);
    bestScore = std::max(bestScore, game.state().score);
    const std::int64_t frame = console.framesPlayed();
    if (frame >= frames / 10 && frame < frames / 5) early = std::max(early, heapInUse());
    if (frame >= frames - frames / 10) late = std::max(late, heapInUse());
  };
  int status = 0;
  try {
    game.run();
  } catch (const console::ProgramEnd& end) {
    status = end.status;
  }
  std::printf("%lld frames, %d games, longest game %lld passes, best score %d",
              static_cast<long long>(console.framesPlayed()), games,
              static_cast<long long>(longestPasses), bestScore);
  if (early > 0 && late > 0) std::printf(", heap in use %zu bytes early, %zu late", early, late);
  std::printf("\n");
  return status;
}
