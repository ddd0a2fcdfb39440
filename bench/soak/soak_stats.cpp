// SPDX-License-Identifier: GPL-2.0-or-later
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

#include "app/replay_stack.h"
#include "app/session.h"
#include "console/exit_status.h"
#include "platform/headless/headless_frontend.h"
#include "platform/recording/recording.h"
#include "platform/recording/recording_reader.h"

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
    return console::kExitRefused;
  }
  // Read once for its length, then again for the replay: neither keeps more than a line.
  std::int64_t frames = 0;
  platform::RecordingError error;
  auto recording = platform::RecordingReader::open(argv[1], error);
  if (recording) {
    while (const platform::RecordingRecord* record = recording->peek()) {
      frames = record->frame;
      recording->pop();
    }
    if (recording->failed()) error = recording->error();
  }
  if (!recording || recording->failed()) {
    std::fprintf(stderr, "slivo_soak_stats: %s: %s\n", argv[1], error.text().c_str());
    return console::kExitRefused;
  }
  recording = platform::RecordingReader::open(argv[1], error);
  if (!recording) return console::kExitRefused;
  platform::HeadlessFrontend headless(recording->pace());
  app::Session session;
  session.replay = std::move(recording);
  session.watching = app::makeReplayStack;

  std::int64_t longestPasses = 0;
  std::int32_t bestScore = 0;
  // The most heap in use at a game over in the second tenth of the frames, and in the last tenth;
  // nothing is kept per game, so that the count itself does not grow.
  std::size_t early = 0;
  std::size_t late = 0;
  session.onGameOver = [&](const app::GameOver& over, const game::GameState&) {
    longestPasses = std::max(longestPasses, over.passes);
    bestScore = std::max(bestScore, over.score);
    if (over.frame >= frames / 10 && over.frame < frames / 5) early = std::max(early, heapInUse());
    if (over.frame >= frames - frames / 10) late = std::max(late, heapInUse());
  };
  const app::SessionResult run = app::runSession(headless, std::move(session));
  const int status = run.status;
  const int games = run.games;
  std::printf("%lld frames, %d games, longest game %lld passes, best score %d",
              static_cast<long long>(run.frames), games, static_cast<long long>(longestPasses),
              bestScore);
  if (early > 0 && late > 0) std::printf(", heap in use %zu bytes early, %zu late", early, late);
  std::printf("\n");
  return status;
}
