// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzzes the recording parser: every text is accepted or refused with a line, and what is accepted
// reads back the same once the writer has written it.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/recording/recording.h"
#include "platform/recording/recording_reader.h"
#include "platform/recording/recording_writer.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using platform::Recording;
using platform::RecordingError;

bool sameRecording(const Recording& a, const Recording& b) {
  return a.clock.hundredths == b.clock.hundredths && a.speed == b.speed && a.events == b.events &&
         a.checks == b.checks && a.end == b.end && a.lastFrame == b.lastFrame;
}

// The writer's view of a recording: header, then events and checks merged by frame, then the end.
std::string writeBack(const Recording& recording) {
  std::ostringstream out;
  platform::RecordingWriter writer(out);
  writer.writeHeader(recording.clock, recording.pace());
  std::size_t check = 0;
  for (const platform::InputEvent& event : recording.events) {
    while (check < recording.checks.size() && recording.checks[check].frame <= event.frame) {
      writer.writeCheck(recording.checks[check].frame, recording.checks[check].hash);
      ++check;
    }
    writer.write(event);
  }
  for (; check < recording.checks.size(); ++check)
    writer.writeCheck(recording.checks[check].frame, recording.checks[check].hash);
  if (recording.end) writer.writeEnd(*recording.end);
  FUZZ_CHECK(writer.good());
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RecordingError error;
  const auto recording = platform::parseRecording(text, error);

  // The stream reader gives the same answer as the text parser.
  std::istringstream stream{std::string(text)};
  RecordingError streamError;
  const auto streamed = platform::parseRecording(stream, streamError);
  FUZZ_CHECK(recording.has_value() == streamed.has_value());

  if (!recording) {
    FUZZ_CHECK(error.line >= 0);
    FUZZ_CHECK(error.line <= 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')));
    FUZZ_CHECK(!error.what.empty());
    FUZZ_CHECK(streamError.line == error.line && streamError.what == error.what);
    // The message goes to the user's terminal: one line of printable ASCII.
    for (char c : error.text()) {
      const auto byte = static_cast<unsigned char>(c);
      FUZZ_CHECK(byte >= 0x20 && byte < 0x7F);
    }
    return 0;
  }
  FUZZ_CHECK(sameRecording(*recording, *streamed));
  FUZZ_CHECK(recording->clock.hundredths >= 0 &&
             recording->clock.hundredths < 24LL * 60 * 60 * 100);
  if (recording->speed) FUZZ_CHECK(*recording->speed > 0);
  std::int64_t frame = 0;
  for (const platform::InputEvent& event : recording->events) {
    FUZZ_CHECK(event.frame >= frame);
    frame = event.frame;
    if (event.kind == platform::InputEvent::Kind::kKey) {
      FUZZ_CHECK(event.keyLength == 1 || (event.keyLength == 2 && event.keyBytes[0] == '\0'));
    }
    if (event.kind == platform::InputEvent::Kind::kButton) {
      FUZZ_CHECK(event.button >= 1 && event.button <= 4);
    }
  }
  FUZZ_CHECK(recording->stopFrame() >= 0);

  const std::string written = writeBack(*recording);
  RecordingError again;
  const auto reread = platform::parseRecording(written, again);
  if (!reread)
    std::fprintf(stderr, "written back:\n%s\nrefused: %s\n", written.c_str(), again.text().c_str());
  FUZZ_CHECK(reread.has_value());
  FUZZ_CHECK(sameRecording(*recording, *reread));
  return 0;
}
