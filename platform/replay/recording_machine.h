// SPDX-License-Identifier: GPL-2.0-or-later
// A machine that records: every input its inner machine delivers is written, with its frame, as it
// happens.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/machine.h"
#include "console/pace.h"
#include "game/settings.h"
#include "platform/recording/recording.h"
#include "platform/recording/recording_writer.h"

namespace platform {

class RecordingMachine final : public console::Machine {
 public:
  // Writes the header at once: the inner machine's start time (asked once, and given back by
  // startTime, so the file and the run agree), the pace and the settings the game plays with.
  // `name` names the file in messages.
  RecordingMachine(console::Machine& inner,
                   LineSink& out,
                   const console::Pace& pace,
                   std::string name = "",
                   const game::Settings& settings = {});
  // Into a stream, each line flushed at once.
  RecordingMachine(console::Machine& inner,
                   std::ostream& out,
                   const console::Pace& pace,
                   std::string name = "",
                   const game::Settings& settings = {});

  // A check line: the hash of `page` once `frame` frames have been played. Called at every game
  // over, with the message on the page, and at the end of the run. The machine writes one of its
  // own besides at least once a second of frames (checkInterval), so that a watcher of the file
  // as it grows is never more than that behind the game.
  void writeCheck(std::int64_t frame, const console::TextPage& page);
  // The end line; the last line of the file.
  void finish(std::int64_t frame);
  // The most frames between two check lines: a second's worth at the pace, at least one.
  std::int64_t checkInterval() const { return checkInterval_; }
  // False once a write has failed (a full disk): the recording is then incomplete.
  bool good() const { return writer_.good(); }
  // Once a write has failed, one line for stderr: "slivo: NAME: cannot write the recording
  // (REASON); it holds the game up to frame N". The next pollInput or waitInput (or the one that
  // wrote) then asks for the end of the program with this message and
  // console::kExitRecordingFailed, and nothing more is written: a player who asked for a recording
  // does not play on without one.
  std::optional<std::string> failure() const;

  // When the inner machine asks for the end (a signal, a closed window), the run stops before the
  // input of that call is used: at once the recorder writes the check of the page last presented
  // and the end, for the frames played until then, and drops that call's input. A replay stops
  // at the same point and finds the same page. writeCheck and finish then do nothing.
  bool finished() const { return finished_; }

  void connectTones(console::ToneSource& tones) override { inner_.connectTones(tones); }
  void disconnectTones() override { inner_.disconnectTones(); }
  console::TimeOfDay startTime() override { return start_; }
  void present(const console::TextPage& page,
               const console::CursorState& cursor,
               int border) override {
    presented_ = &page;
    inner_.present(page, cursor, border);
  }
  void waitFrame() override { inner_.waitFrame(); }
  void pollInput(console::InputSink& sink, std::int64_t frame) override;
  void waitInput(console::InputSink& sink, std::int64_t frame) override;
  void tonesQueued() override { inner_.tonesQueued(); }
  void waitForTones(console::ToneSource& tones) override { inner_.waitForTones(tones); }
  // An end there is written as one at the line editor's wait: no frame passes meanwhile.
  void pollEnd(console::InputSink& sink, std::int64_t frame) override;
  void silence() override { inner_.silence(); }

 private:
  // Asks for the end once a write has failed; true when it did.
  bool endIfFailed(console::InputSink& sink);

  console::Machine& inner_;
  RecordingWriter writer_;
  std::string name_;
  console::TimeOfDay start_;
  const console::TextPage* presented_;
  bool finished_ = false;
  std::int64_t checkInterval_;
  std::int64_t lastCheck_ = 0;       // the frame of the last check line
  std::vector<InputEvent> pending_;  // the input of one pollInput or waitInput call
};

// Opens `path` for a new recording. Without `force` the file is created exclusively: anything that
// exists at `path` (a file, a symbolic link) is refused; with it an existing file is truncated. A
// FIFO with no reader is refused at once rather than waited for. On failure returns nothing and
// sets `error` to one line naming the reason.
std::unique_ptr<std::ostream> openRecordingFile(const std::string& path,
                                                bool force,
                                                std::string& error);

}  // namespace platform
