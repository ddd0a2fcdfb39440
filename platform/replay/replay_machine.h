// SPDX-License-Identifier: GPL-2.0-or-later
// A machine that plays a recording: its input and its clock replace the inner machine's.
//
// It wraps any machine: the headless one for a replay with no display, or a live frontend for a
// replay at the game's pace. The inner machine still shows the page, keeps the pace and sounds the
// tones, and it can still end the run (a signal, a closed window, the user's Break); its other
// input is ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/machine.h"
#include "platform/recording/recording.h"
#include "platform/recording/recording_reader.h"

namespace platform {

class ReplayMachine final : public console::Machine {
 public:
  // Reads the header of `reader` unless it has; the rest is read as the replay goes. A reader that
  // follows a file being written waits at its end; meanwhile the inner machine's end (pollEnd) is
  // looked at, and ends the wait at once. Such a replay plays a frame only once the file holds
  // all its input: a line of a later frame, a check of that frame or the end line.
  ReplayMachine(console::Machine& inner, std::unique_ptr<RecordingReader> reader);

  const RecordingReader& reader() const { return *reader_; }
  RecordingReader& reader() { return *reader_; }

  // Where the replay is between two frames: the reading and the checks held. A replay that jumps
  // back restores one, with the console's state of the same moment.
  struct State {
    RecordingReader::Position reading;
    std::optional<CheckPoint> held;
    bool heldDisagree = false;
    std::optional<std::string> divergence;
  };
  State state() const { return State{reader_->position(), held_, heldDisagree_, divergence_}; }
  // False, with nothing changed, when the reader cannot go back there (a pipe read past it).
  bool restore(const State& state);

  // For a run that ended by itself (Q at game over, an error report): compares the page with the
  // check lines of the frame it ended at, reading on past the events the run left. The divergence
  // message when one differs; the same answer when asked again.
  std::optional<std::string> verifyAtEnd(std::int64_t framesPlayed, const console::TextPage& page);

  // For a run that ended before the file did: reads the rest, so that a malformed line anywhere
  // in the file is still found. Its message when one is.
  std::optional<std::string> readToTheEnd();

  void connectTones(console::ToneSource& tones) override { inner_.connectTones(tones); }
  void disconnectTones() override { inner_.disconnectTones(); }
  // The recording's clock line.
  console::TimeOfDay startTime() override { return reader_->clock(); }
  void present(const console::TextPage& page,
               const console::CursorState& cursor,
               int border) override;
  void waitFrame() override { inner_.waitFrame(); }
  // First the check lines of frame - 1 against the page last presented (a difference ends the run
  // with status 3), then the end once the recording's last frame has been played, else the events
  // of `frame` (and any of frame 0 the line editor did not take). A malformed line met on the way
  // ends the run with console::kExitRefused and "slivo: FILE: line N: what".
  void pollInput(console::InputSink& sink, std::int64_t frame) override;
  // The recorded events up to `frame`, up to and including the next key: the line editor takes
  // keys one at a time. With none left, asks for the end.
  void waitInput(console::InputSink& sink, std::int64_t frame) override;
  void tonesQueued() override { inner_.tonesQueued(); }
  void waitForTones(console::ToneSource& tones) override { inner_.waitForTones(tones); }
  // Only the inner machine's end (a signal, a Break): the recorded input waits for the frames.
  void pollEnd(console::InputSink& sink, std::int64_t frame) override;
  void silence() override { inner_.silence(); }

  // Whether the end the last control reading asked for is the recording's own: its last frame
  // played. Set before the end is asked for, so that the sink can tell it from the inner machine's.
  bool atItsEnd() const { return atItsEnd_; }

 private:
  // Compares the check lines of `frame`, the ones held and those next in the file, with `page`.
  std::optional<std::string> verify(std::int64_t frame, const console::TextPage& page);
  // A check met while reading the events of `frame`: compared now if its frame has been played,
  // else held until it has.
  void meet(const CheckPoint& check, std::int64_t frame);
  // Holds a check of the frame being played, with any others of its frame.
  void hold(const CheckPoint& check);
  // Asks for the end when the reader met a fault; true when it did.
  bool endIfMalformed(console::InputSink& sink);
  std::string malformedMessage() const;
  // While a followed file is waited for: the inner machine's end, if it asks for one now.
  bool keepWaiting();
  class Waiting;

  console::InputSink* waitingSink_ = nullptr;  // where an end found while waiting goes
  std::int64_t waitingFrame_ = 0;

  console::Machine& inner_;
  std::unique_ptr<RecordingReader> reader_;
  const console::TextPage* page_;
  // Checks of the frame being played, read ahead of their time: their frame, the hash, and
  // whether two of them disagree (no page can then match).
  std::optional<CheckPoint> held_;
  bool heldDisagree_ = false;
  std::optional<std::string> divergence_;  // found by meet, reported at the next chance
  bool atItsEnd_ = false;
};

}  // namespace platform
