// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzzes the whole game through a replay: any recording whose header the reader accepts is played,
// headless, for at most a few thousand frames, as far as it reads. Whatever the keys, sticks and
// buttons, the program ends only as the game's rules say (Q, Break, the end of the recording, a
// divergence from a check line), never by an error report of the console services, which the game's
// calls must never provoke.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/replay_stack.h"
#include "app/session.h"
#include "platform/headless/headless_frontend.h"
#include "platform/recording/recording.h"
#include "platform/recording/recording_reader.h"
#include "platform/shared/screen_dump.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr std::int64_t kMaxFrames = 3000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto recording = platform::RecordingReader::fromText(text);
  if (!recording->readHeader()) return 0;
  recording->limitFrames(kMaxFrames);

  platform::HeadlessFrontend headless(recording->pace());
  app::Session session;
  session.replay = std::move(recording);
  session.watching = app::makeReplayStack;
  const app::SessionResult run = app::runSession(headless, std::move(session));
  const int status = run.status;
  const std::string& message = run.message;
  // 0 with no message: Q, or the replay's end; "*Break": Ctrl-Break at the question; 3: a check
  // line that does not match; 2: a malformed line the replay reached, named with its line.
  FUZZ_CHECK(status == 0 || status == 3 || status == 2);
  if (status == 2) FUZZ_CHECK(message.rfind("slivo: line ", 0) == 0);
  if (status == 0) FUZZ_CHECK(message.empty() || message == "*Break");
  FUZZ_CHECK(run.frames <= kMaxFrames);
  const console::CursorState cursor = run.cursor;
  FUZZ_CHECK(cursor.row >= 1 && cursor.row <= console::kRows);
  FUZZ_CHECK(cursor.column >= 1 && cursor.column <= console::kColumns);
  FUZZ_CHECK(!platform::screenDump(run.page, cursor).empty());
  return 0;
}
