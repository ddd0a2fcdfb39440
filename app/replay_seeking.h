// SPDX-License-Identifier: GPL-2.0-or-later
// Exact seeking in a replay: a jump to any frame lands on the very page a full replay shows there.
//
// Frame N is the page once frames 0..N have been played: the page a recording cut with `end N`
// leaves, the one `check N` hashes (frame 0: the joystick question answered, the first pass
// drawn). As the replay first passes them, the whole state of the run (console, game, replay) is
// kept every so many frames; a jump restores the nearest kept state at or before its target and
// plays on from there, with nothing shown, waited for or sounded, up to the target, whose page is
// then shown.
//
// Kept states: at most kMaxKeptStates, each about 5 KB, taken at the first place the game can be
// resumed from (the top of a pass, a cycle of the game-over wait) at or after each multiple of the
// spacing. The spacing starts at kFirstSpacing frames and doubles, every other state dropped, when
// they are all in use, so that memory is bounded whatever the length and a jump plays at most
// twice the spacing (1/64 of the frames played, at least kFirstSpacing) before it shows its frame.
// A scout (replay_scout.h) ahead of the run adds the states it passes to the same set, by the same
// rule, as if the run had passed them: the bound is the same however far either got.
// A file that can be seeked is read again from a kept state's line; a pipe keeps the newest 1 MiB
// of what it read (from the oldest kept state on), and a jump back beyond what it still holds is
// refused with a note. A jump into a part not yet played plays its way there, at the speed of a
// headless replay. At the last frame the replay's own end waits for the controls: a jump asked
// for is taken from there, and a paused replay stays (bench/seek/README.md has the figures).
//
// Used through app::Session (session.h): `at` to start a replay at a position, `seeking` for the
// controls of a live frontend.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/pace.h"
#include "game/game.h"
#include "platform/replay/replay_machine.h"

namespace app {

// A place in a recording, as `--at` names it.
struct SeekPosition {
  enum class Kind : unsigned char {
    kFrame,     // value: the frame
    kTime,      // value: milliseconds of the recording, frames counted by its pace
    kGameOver,  // value: N, the first frame of the N-th game over showing its message (from 1)
    kEnd,       // the frame the replay ends at (its end line, or where the game ended)
  };
  Kind kind = Kind::kFrame;
  std::int64_t value = 0;
  friend bool operator==(const SeekPosition&, const SeekPosition&) = default;
};

// Reads a frame number, a time `[H:]MM:SS[.s]` (any number of decimals, a tenth of a second and
// finer kept to the millisecond), `gameover:N` (N from 1) or `end`. Nothing for anything else.
std::optional<SeekPosition> parseSeekPosition(std::string_view text);

// The frame a time of the recording falls in at `pace`: the last frame begun by then.
std::int64_t frameAtTime(std::int64_t milliseconds, console::Pace pace);

// What a frontend's controls talk to while a replay plays. Lives as long as the session; every
// call comes from the thread that runs the session (inside the frontend's machine calls, as keys
// are), and a jump asked for takes effect at the next frame.
class SeekControl {
 public:
  // Asks for a jump; a later ask before it took effect replaces it.
  void jumpTo(SeekPosition position) { request_ = position; }
  // Whether a jump asked for has not been taken up yet.
  bool pending() const { return request_.has_value(); }

  // The frame whose page was shown last, once the first has been (the start position reached).
  std::optional<std::int64_t> shownFrame() const { return shown_; }
  // The frame the replay ends at: from the start when the session knew it ahead (a file's end
  // line, Session::knownEnd), else once the replay has met its end (played to it, or a jump to
  // the end or past it).
  std::optional<std::int64_t> endFrame() const { return end_; }
  // Why the last jump asked for did not land where it asked (a pipe read past its kept states, a
  // frame past the end): one line, for a status line; empty when it did. The replay then stays at
  // the frame it showed.
  const std::string& note() const { return note_; }

  // --- For the engine ---
  std::optional<SeekPosition> takeRequest() {
    auto request = request_;
    request_.reset();
    return request;
  }
  void landed(std::int64_t frame) { shown_ = frame; }
  void refused(std::string why) { note_ = std::move(why); }
  void clearNote() { note_.clear(); }
  void metEnd(std::int64_t frame) { end_ = frame; }

 private:
  std::optional<SeekPosition> request_;
  std::optional<std::int64_t> shown_;
  std::optional<std::int64_t> end_;
  std::string note_;
};

inline constexpr int kMaxKeptStates = 128;
inline constexpr std::int64_t kFirstSpacing = 256;

// The whole state of a run between two frames, at a place the game can be resumed from: what a
// jump restores. Values only, no pointer into the run that took it, so that a state another run
// of the same recording took (the scout's, replay_scout.h) is restored just as well.
struct RunState {
  std::int64_t frame = 0;
  int games = 0;
  bool atStart = false;  // before start-up: the game is run from the beginning
  game::ResumePlace place = game::ResumePlace::kPass;
  game::GameState game;
  console::Console::State console;
  platform::ReplayMachine::State replay;
};

// The state of a run before start-up, `games` game overs counted.
RunState startState(const console::Console& console,
                    const platform::ReplayMachine& replay,
                    int games);

// The engine, as runSession stacks it: the frontend, the engine's lower layer (which holds back
// the page, the pace and the tones while a jump plays its way to the target), the replay, the
// engine's upper layer (which keeps the states and starts the jumps), the console.
class ReplaySeeker {
 public:
  // `at`: where the replay starts showing (nothing: frame 0 on). `stopAtTarget`: the run ends
  // (status 0) once `at` is shown, the page left as it is; `at` past the end ends it with status 2
  // and a line saying where the replay ends. `control` may be null.
  ReplaySeeker(console::Machine& frontend,
               SeekControl* control,
               std::optional<SeekPosition> at,
               bool stopAtTarget);
  ~ReplaySeeker();
  ReplaySeeker(const ReplaySeeker&) = delete;
  ReplaySeeker& operator=(const ReplaySeeker&) = delete;

  console::Machine& lower();
  console::Machine& upper(platform::ReplayMachine& replay);

  // Runs the game on `console` (which talks to upper()) from start-up, and again from a kept state
  // at each jump; `hooks` hear the run as it is played (a game over again after a jump back).
  // `gamesPlayed` counts the game overs reached, as the run stands after each jump. Leaves only
  // by throwing console::ProgramEnd, as game::runProgram.
  [[noreturn]] void run(console::Console& console,
                        console::Pace pace,
                        const game::Settings& settings,
                        const game::Hooks& hooks,
                        int& gamesPlayed);

  // --- For a scout, another run of the same recording ahead of this one ---
  // Whether a state taken at `frame` would be kept: the run has not passed it, and it is the
  // first resume place at or after a multiple of the spacing.
  bool wants(std::int64_t frame) const;
  // Keeps a state taken at `frame`, as if this run had passed it (the same bounded set).
  void offer(RunState state);
  // The furthest state kept; null before the run has begun.
  const RunState* furthest() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace app
