// SPDX-License-Identifier: GPL-2.0-or-later
// The one wiring of the program: a frontend, the replay and the recorder stacked on it, the
// console and the game. The program, the web page, the tests, the benchmarks and the fuzzers all
// run the game through runSession.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/replay_controls.h"
#include "app/replay_scout.h"
#include "app/replay_seeking.h"
#include "console/machine.h"
#include "console/pace.h"
#include "console/text_page.h"
#include "game/game_state.h"
#include "game/settings.h"
#include "platform/note_line.h"
#include "platform/recording/recording_reader.h"
#include "platform/recording/recording_writer.h"

namespace console {
class Console;
}
namespace game {
struct Hooks;
}

namespace app {

struct Session;
struct SessionResult;

// What a run stacks for a replay, built by Session::watching over the frontend: the replay's
// reader, and as the session asks, the scout, the controls, the seeking and the replay machine.
class ReplayStack {
 public:
  virtual ~ReplayStack() = default;
  // From the recording's header: its pace and what it plays with.
  virtual const console::Pace& pace() const = 0;
  virtual const game::Settings& settings() const = 0;
  // The machine at the top of it, for the recorder (or the console) to sit on.
  virtual console::Machine& top() = 0;
  // Game over `games` began at `frame`.
  virtual void gameOver(int games, std::int64_t frame) = 0;
  // With the seeking, runs the game to its end from where it has it start, leaving only by
  // console::ProgramEnd as the program does; else returns at once, for the program's own run.
  virtual void run(console::Console& console, const game::Hooks& hooks, int& games) = 0;
  // Once the game has ended: what the replay has left to say (a divergence, a malformed rest, a
  // cut-off last line) into `result`.
  virtual void finish(const console::Console& console, SessionResult& result) = 0;
};

// Makes the stack for `session`'s replay (makeReplayStack of replay_stack.h), taking the reader
// and the parts it needs from the session; `result` lives as long as the run.
using ReplayStackFactory = std::unique_ptr<ReplayStack> (*)(console::Machine& frontend,
                                                            Session& session,
                                                            SessionResult& result);

// A game that has just ended, at its game over.
struct GameOver {
  int number = 0;           // 1 for the run's first game
  std::int64_t frame = 0;   // the frames played so far
  std::int64_t passes = 0;  // the game's passes
  std::int32_t score = 0;
};

struct Session {
  // Replayed over the frontend, which then only shows the run; the game takes its pace. Its header
  // has been read; the rest is read as the replay goes.
  std::unique_ptr<platform::RecordingReader> replay;
  // Builds what a replay is played through; a program that never watches sets none and links
  // none of it, and a replay handed to it ends the run (status 2).
  ReplayStackFactory watching = nullptr;
  // Every input is written here as it happens (a recording), or nowhere. A write that fails ends
  // the run with platform::console::kExitRecordingFailed and a message naming recordName.
  platform::LineSink* record = nullptr;
  std::string recordName;
  // The game's pace when nothing is replayed.
  console::Pace pace;
  // What the game plays with when nothing is replayed; a replay plays with its recording's, and
  // the recorder writes the ones played with.
  game::Settings settings;
  // A replay starts showing at this position (replay_seeking.h); with stopAtSeek it ends there,
  // status 0 and the page as frame `at` has it, or status 2 when the replay ends before it.
  std::optional<SeekPosition> at;
  bool stopAtSeek = false;
  // A live replay with `at` starts paused there, unless this is false (a kept game played from
  // its start).
  bool pauseAtSeek = true;
  // The jumps a live frontend's controls ask for during a replay; lives as long as the run.
  SeekControl* seeking = nullptr;
  // The replay's last frame when the caller knows it ahead (RecordingReader::endLineAhead), so
  // that the controls go by it from the start; else it is known once the replay meets it.
  std::optional<std::int64_t> knownEnd;
  // A live frontend's keys drive the replay through the machine this makes (makeReplayControls of
  // replay_controls.h: pause, steps, jumps, the speed),
  // with its status line on `statusLine` (may be null); `shownPace` is the pace the frontend was
  // opened with. The jumps go through `seeking`, which it needs. A replay with `at` then starts
  // there, paused as pauseAtSeek says. Not with a recorder.
  std::unique_ptr<console::Machine> (*controls)(console::Machine& frontend,
                                                SeekControl& control,
                                                ReplayControls::Setup setup) = nullptr;
  platform::NoteLine* statusLine = nullptr;
  console::Pace shownPace;
  // With `seeking`: a recording that can be read again (RecordingReader::readAgain: a file, a
  // text; not a pipe, not a followed file) is played ahead of the viewer, unseen, by a scout
  // (replay_scout.h) in the frontend's frame waits as `scoutSetup` allows, so that a jump into a
  // part it has passed shows at once: makeScoutingWaits, or null for none.
  std::unique_ptr<ScoutingWaits> (*scout)(console::Machine& frontend, ScoutSetup setup) = nullptr;
  ScoutSetup scoutSetup;
  // Called at every game over, once the recorder has written its check line.
  std::function<void(const GameOver&, const game::GameState&)> onGameOver;
  // Called as each game starts, with its number (1 for the run's first) and its first frame: the
  // frames played when its first pass begins, so that frame is the page of that pass (for a
  // later game, the first frame after the last game over's wait ended). Heard again when a jump
  // goes back before it.
  std::function<void(int number, std::int64_t frame)> onGameStart;
  // Called with true as the line editor starts to wait for an answer (the game asks only its
  // question), before the wait, and with false at the first frame after it; on the machine's
  // thread, so that a frontend's note can be set from it. A replay's answer is waited for too.
  std::function<void(bool waiting)> onQuestion;
};

struct SessionResult {
  int status = 0;
  std::string message;  // for stderr, once the frontend has handed the display back
  std::string warning;  // for stderr too: the replayed file's last line was cut off and left out
  std::int64_t frames = 0;
  int games = 0;           // game overs reached
  console::TextPage page;  // the screen as the run left it
  console::CursorState cursor;
  int border = 0;
};

// Runs the program once on `frontend`, from start-up to its end: Q at a game over, an error report,
// a Break, the frontend's end request (a signal, a closed window), the end of the replay, or a
// replay that diverged from its recording (status 3), a replayed file found malformed as it is read
// (status 2, "slivo: FILE: line N: what"), a recording that could not be written (status
// 4; also when only its last lines failed, after an end that had status 0). Never throws
// console::ProgramEnd: how the run ended is in the result. The recorder's last check line and its
// end line are written before it returns.
SessionResult runSession(console::Machine& frontend, Session session);

}  // namespace app
