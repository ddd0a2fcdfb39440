// Writing recording files, one line a record.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "console/pace.h"
#include "platform/replay/recording.h"

namespace platform {

// Writes a recording line by line, flushing each line as it is written, so that a crash or a kill
// loses nothing already played. Frames passed in must never decrease.
class RecordingWriter {
 public:
  explicit RecordingWriter(std::ostream& out) : out_(out) {}

  // The first lines: the version, the clock, and the speed unless it is the PC timer's rate.
  void writeHeader(console::TimeOfDay clock, const console::Pace& pace);
  void write(const InputEvent& event);
  void writeCheck(std::int64_t frame, std::uint64_t hash);
  void writeEnd(std::int64_t frame);

  // False once a write has failed (a full disk): the file is then incomplete.
  bool good() const;

 private:
  void line(const std::string& text);
  std::ostream& out_;
};

}  // namespace platform
