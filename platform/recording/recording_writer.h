// SPDX-License-Identifier: GPL-2.0-or-later
// Writing recording files, one line a record.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/pace.h"
#include "game/settings.h"
#include "platform/recording/recording.h"

namespace platform {

// Where a recording's lines go, one whole line (its newline included) at a time.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // False when the line could not be kept whole, with the reason in errno if there is one.
  virtual bool writeLine(std::string_view line) = 0;
};

// The lines kept in memory (the page saves them; the tests read them).
class StringLineSink final : public LineSink {
 public:
  bool writeLine(std::string_view line) override {
    text_ += line;
    return true;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The lines written to a stream, each flushed at once (recording_streams.cpp: only what uses
// streams pays for them).
class StreamLineSink final : public LineSink {
 public:
  explicit StreamLineSink(std::ostream& out) : out_(out) {}
  bool writeLine(std::string_view line) override;

 private:
  std::ostream& out_;
};

// Writes a recording line by line, each line whole in one write and flushed at once, so that a
// crash or a kill loses nothing already played. Frames passed in must never decrease. After the
// first failed write nothing more is written.
class RecordingWriter {
 public:
  explicit RecordingWriter(LineSink& out) : out_(&out) {}
  explicit RecordingWriter(std::ostream& out);

  // The first lines: the version, the clock, the speed unless it is the PC timer's rate, and a
  // line for each setting that is not its default (so that a file of the default settings is
  // what it was before there were any).
  void writeHeader(console::TimeOfDay clock,
                   const console::Pace& pace,
                   const game::Settings& settings = {});
  void write(const InputEvent& event);
  void writeCheck(std::int64_t frame, std::uint64_t hash);
  void writeEnd(std::int64_t frame);

  // False once a write has failed (a full disk): the file is then incomplete.
  bool good() const { return !failure_; }
  // Once a write has failed: what failed and how much of the game the file holds, as "cannot write
  // the recording (REASON); it holds the game up to frame N".
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  // `heldIfLost`: the last frame whose input the file holds whole should this line be lost; -1
  // for a header line.
  void line(std::string text, std::int64_t heldIfLost);
  std::unique_ptr<LineSink> owned_;  // the stream's sink, when given a stream
  LineSink* out_;
  std::optional<std::string> failure_;
};

}  // namespace platform
