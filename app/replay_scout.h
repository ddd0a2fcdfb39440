// SPDX-License-Identifier: GPL-2.0-or-later
// A scout: a second run of the recording a live replay shows, played ahead of the viewer, unseen,
// in the frontend's frame waits, which hands the seeking engine the states it passes
// (ReplaySeeker::offer), so that once it has passed a place a jump there restores a state kept
// near it instead of playing its way there.
//
// Cooperative, on the replay's own thread: the scout plays a bounded stretch at a time on its own
// console, replay and reader (RecordingReader::readAgain: its own read position over the same
// bytes), from where it stopped, a state of its own (RunState), and returns. The states it hands
// over are the ones the viewer's run would keep on passing the same places: the same recording
// played from the same state gives the same state, so what the viewer sees does not depend on how
// far the scout got, only how soon a jump shows it. They go into the engine's one bounded set, as
// the viewer's own would. The scout stops for good at the recording's end, at the run's own end
// (Q at a game over) and at a fault (a malformed line, a divergence): the viewer's run meets that
// fault itself when it gets there, and not before.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/replay_seeking.h"
#include "console/forwarding_machine.h"
#include "platform/recording/recording_reader.h"

namespace app {

class ReplayScout;

// How much the scout plays at each of the frontend's frame waits: up to `frames` frames, and no
// longer than `seconds` (0: no limit), in stretches of a few thousand frames. `made` is told of
// the scout once it is made (tests drive it by hand from there).
struct ScoutSetup {
  std::int64_t frames = std::int64_t{1} << 40;
  double seconds = 0;
  std::function<void(ReplayScout&)> made;
};

// Where the session gives a scout its time: a machine right above the live frontend, before each
// of whose frame waits the scout plays, once the session has told it of the run.
class ScoutingWaits : public console::ForwardingMachine {
 public:
  using ForwardingMachine::ForwardingMachine;
  // The replay's reader (the scout reads the same recording again, if it can) and engine, and the
  // controls' list of game overs (may be null), which the scout fills in as it passes them.
  virtual void follow(platform::RecordingReader& replayed,
                      ReplaySeeker& seeker,
                      std::vector<std::int64_t>* gameOverFrames) = 0;
};

// For Session::scout: the program names it, so that what has no scout (the page, node's headless
// build) links none of it.
std::unique_ptr<ScoutingWaits> makeScoutingWaits(console::Machine& frontend, ScoutSetup setup);

class ReplayScout {
 public:
  // `reader`: its own reader of the replayed recording, its header read. Hands its states to
  // `seeker`, which outlives it.
  ReplayScout(std::unique_ptr<platform::RecordingReader> reader, ReplaySeeker& seeker);
  ~ReplayScout();
  ReplayScout(const ReplayScout&) = delete;
  ReplayScout& operator=(const ReplayScout&) = delete;

  // Plays on `frames` frames or so (it stops at the first resume place past them), from where it
  // stopped or from the furthest state the engine keeps, whichever is further on.
  void play(std::int64_t frames);
  // Plays as `setup` allows.
  void play(const ScoutSetup& setup);
  // Whether it has stopped for good.
  bool done() const;
  // The frames it has passed.
  std::int64_t frame() const;

  // Heard at each game over the scout passes, with its number (from 1) and its frame: the same as
  // the viewer's run hears there.
  std::function<void(int number, std::int64_t frame)> onGameOver;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace app
