// SPDX-License-Identifier: GPL-2.0-or-later
// The recording's writer: one line a record, each written whole and flushed at once.
#include "platform/recording/recording_writer.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/recording/page_hash.h"
#include "platform/shared/locale_free_number.h"

namespace platform {

void RecordingWriter::writeHeader(console::TimeOfDay clock,
                                  const console::Pace& pace,
                                  const game::Settings& settings) {
  line("slivo-recording 1", -1);
  line("clock " + formatClock(clock), -1);
  if (!pace.isPcTimer()) {
    // Shortest text that reads back as the same double, so the replay's clock matches exactly.
    line("speed " + shortestFixed(pace.framesPerSecond()), -1);
  }
  if (settings.modernKeys) line("keys modern", -1);
}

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
  // Events of a frame take effect before it is played: losing one loses that frame.
  line(std::move(text), event.frame > 0 ? event.frame - 1 : 0);
}

void RecordingWriter::writeCheck(std::int64_t frame, std::uint64_t hash) {
  line("check " + std::to_string(frame) + " " + hashText(hash), frame);
}

void RecordingWriter::writeEnd(std::int64_t frame) {
  line("end " + std::to_string(frame), frame);
}

void RecordingWriter::line(std::string text, std::int64_t heldIfLost) {
  if (failure_) return;
  text += '\n';
  errno = 0;
  if (out_->writeLine(text)) return;
  const int reason = errno;
  failure_ = std::string("cannot write the recording (") +
             (reason != 0 ? std::strerror(reason) : "the write failed") + "); it holds " +
             (heldIfLost < 0 ? std::string("none of the game")
                             : "the game up to frame " + std::to_string(heldIfLost));
}

}  // namespace platform
