// The recording's writer: one line a record, each flushed as it is written.
#include "platform/replay/recording_writer.h"

#include <ostream>

#include "platform/replay/classic_number.h"
#include "platform/replay/page_hash.h"

namespace platform {

// Must be called once, before any record: nothing here enforces the order. A missing speed line
// stands for the PC timer's rate.
void RecordingWriter::writeHeader(console::TimeOfDay clock, const console::Pace& pace) {
  line("slivo-recording 1");
  line("clock " + formatClock(clock));
  if (!pace.isPcTimer()) {
    // Shortest text that reads back as the same double, so the replay's clock matches exactly.
    line("speed " + shortestFixed(pace.framesPerSecond()));
  }
}

// Builds the whole record before handing it to line(). A kind without a case here would come out
// as an empty line.
void RecordingWriter::write(const InputEvent& event) {
  std::string text;
  switch (event.kind) {
    case InputEvent::Kind::kKey:
      text = "key ";
      text += std::to_string(event.frame);
      text += ' ';
      text += escapeKey(event.keyText());
      break;
    case InputEvent::Kind::kStick:
      text = "stick ";
      text += std::to_string(event.frame);
      for (std::uint8_t count : event.counts) {
        text += ' ';
        // to_string widens the byte to an int, so a count of 65 is written as 65, not as the
        // letter A.
        text += std::to_string(count);
      }
      break;
    case InputEvent::Kind::kButton:
      text = "button ";
      text += std::to_string(event.frame);
      text += ' ';
      text += std::to_string(event.button);
      text += event.down ? " 1" : " 0";
      break;
  }
  line(text);
}

// Belongs after all input of its frame: a replay following the file stops reading that frame's
// events at this check.
void RecordingWriter::writeCheck(std::int64_t frame, std::uint64_t hash) {
  line("check " + std::to_string(frame) + " " + hashText(hash));
}

void RecordingWriter::writeEnd(std::int64_t frame) {
  line("end " + std::to_string(frame));
}

// Stream errors stick, so one call after the last record also covers earlier writes.
bool RecordingWriter::good() const {
  return out_.good();
}

void RecordingWriter::line(const std::string& text) {
  out_ << text << '\n';
  out_.flush();
}

}  // namespace platform
