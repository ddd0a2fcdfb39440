// The recording's reader: line by line, each record checked, every fault named with its line.
#include "platform/replay/recording_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>

#include "platform/replay/classic_number.h"
#include "platform/replay/page_hash.h"
#include "platform/shared/quoted_text.h"

namespace platform {
namespace {

// A decimal count without sign, at most `max`.
std::optional<std::int64_t> parseCount(std::string_view field, std::int64_t max) {
  // Eighteen digits make at most 999'999'999'999'999'999, which an int64 holds, so the sum below
  // cannot overflow before it is compared with `max`. Leading zeros are accepted and count towards
  // the eighteen.
  if (field.empty() || field.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

// "HH:MM:SS.hh", two digits a field.
std::optional<std::int64_t> parseClock(std::string_view field) {
  // The exact length is tested first, so the separators and the four two-digit parts, at offsets
  // 0, 3, 6 and 9, are sure to lie inside the field.
  if (field.size() != 11 || field[2] != ':' || field[5] != ':' || field[8] != '.') {
    return std::nullopt;
  }
  std::int64_t parts[4];
  for (int i = 0; i < 4; ++i) {
    auto part = parseCount(field.substr(static_cast<std::size_t>(3 * i), 2), 99);
    if (!part) return std::nullopt;
    parts[i] = *part;
  }
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  // Hundredths of a second since midnight: 01:02:03.04 gives (62 * 60 + 3) * 100 + 4 = 372304.
  return ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 100 + parts[3];
}

// Sixteen hex digits of four bits fill the 64 bits exactly, so the shifts lose none of them.
// Shorter hashes are refused rather than padded.
std::optional<std::uint64_t> parseHash(std::string_view field) {
  if (field.size() != 16) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : field) {
    const int digit = hexValue(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

// Splits on single spaces; false when two spaces meet or the line starts with one.
bool splitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = line.find(' ', start);
    // On the last field `space` is npos, and substr cuts the oversized length at the end of the
    // line. After a space that ends the line the field is empty, which is refused too; parseLine
    // strips trailing blanks beforehand.
    const std::string_view field = line.substr(start, space - start);
    if (field.empty()) return false;
    fields.push_back(field);
    if (space == std::string_view::npos) return true;
    start = space + 1;
  }
}

// Holds what must be remembered from one line to the next: the recording so far, whether the clock
// was seen, and the fields of the current line. It serves one text only, because parse moves the
// recording out at the end.
class Parser {
 public:
  explicit Parser(RecordingError& error) : error_(error) {}

  // Stops at the first faulty line, and what was gathered until then is dropped. A clock line is
  // required, but a text without an end line or a speed line is accepted.
  std::optional<Recording> parse(std::string_view text) {
    if (text.size() > kMaxRecordingBytes) {
      return fail(0,
                  "the file is larger than " + std::to_string(kMaxRecordingBytes >> 20) + " MiB");
    }
    if (text.empty()) return fail(1, "the file is empty, expected \"slivo-recording 1\"");
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t newline = text.find('\n', start);
      if (newline == std::string_view::npos) newline = text.size();
      ++number;
      if (!parseLine(number, text.substr(start, newline - start))) return std::nullopt;
      // When the last line has no newline this steps one past the end and the loop stops. A
      // newline at the very end of the text does not count as a further empty line.
      start = newline + 1;
    }
    if (!haveClock_) return fail(number, "no clock line in the file");
    return std::move(recording_);
  }

 private:
  std::nullopt_t fail(int line, std::string what) {
    error_.line = line;
    error_.what = std::move(what);
    return std::nullopt;
  }

  bool parseLine(int number, std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // written on another system
    for (char c : line) {
      // Where char is signed, bytes from 0x80 up would be negative and pass for control characters
      // without this cast.
      const auto byte = static_cast<unsigned char>(c);
      if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
        std::string what = "binary data (byte 0x";
        appendHexByte(what, byte);
        fail(number, what + ")");
        return false;
      }
    }
    // The cut comes after the byte check, so binary data inside a comment is refused as well.
    // Blanks before the comment go with it, while leading blanks stay and make splitFields fail.
    const std::size_t hash = line.find('#');
    const bool hadComment = hash != std::string_view::npos;
    if (hadComment) line = line.substr(0, hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);

    // The header must be the very first line: a blank or comment line before it is refused, though
    // a comment may follow it on the same line.
    if (number == 1) {
      if (line == "slivo-recording 1") return true;
      if (line.substr(0, 16) == "slivo-recording ") {
        fail(number, "unknown version " + quoted(line.substr(16)) + ", this program reads 1");
      } else {
        fail(number, "not a recording: the first line must be \"slivo-recording 1\"");
      }
      return false;
    }
    if (line.empty()) return true;
    if (!splitFields(line, fields_)) {
      fail(number, "fields must be separated by single spaces");
      return false;
    }
    const std::string_view name = fields_[0];
    if (name == "clock") return parseClockLine(number);
    if (name == "speed") return parseSpeedLine(number);
    if (name == "key" || name == "stick" || name == "button" || name == "check" || name == "end") {
      return parseFramed(number, name, hadComment);
    }
    if (name == "slivo-recording") {
      fail(number, "the header is repeated");
    } else {
      fail(number, "unknown record " + quoted(name));
    }
    return false;
  }

  bool expectFields(int number, std::size_t count, const char* usage) {
    if (fields_.size() == count) return true;
    fail(number, std::string("expected \"") + usage + "\"");
    return false;
  }

  bool parseClockLine(int number) {
    if (!expectFields(number, 2, "clock HH:MM:SS.hh")) return false;
    if (haveClock_) {
      fail(number, "a second clock line");
      return false;
    }
    auto hundredths = parseClock(fields_[1]);
    if (!hundredths) {
      fail(number, "bad clock " + quoted(fields_[1]) + ", expected HH:MM:SS.hh");
      return false;
    }
    recording_.clock.hundredths = *hundredths;
    haveClock_ = true;
    return true;
  }

  bool parseSpeedLine(int number) {
    if (!expectFields(number, 2, "speed FRAMES-A-SECOND")) return false;
    if (recording_.speed) {
      fail(number, "a second speed line");
      return false;
    }
    auto speed = readSpeed(fields_[1]);
    if (!speed) {
      fail(number,
           "bad speed " + quoted(fields_[1]) + ", expected a number from 0.001 to 1000000000");
      return false;
    }
    recording_.speed = *speed;
    return true;
  }

  // The rules shared by all records that carry a frame are checked here, before the record's own
  // fields: nothing after the end, the clock first, and frames that never go backwards.
  bool parseFramed(int number, std::string_view name, bool hadComment) {
    static constexpr std::int64_t kMaxFrame = 999'999'999'999'999'999;
    if (recording_.end) {
      fail(number, quoted(name) + " after the end line");
      return false;
    }
    if (!haveClock_) {
      fail(number, "no clock line before the first " + std::string(name) + " line");
      return false;
    }
    if (fields_.size() < 2) {
      fail(number, "no frame number after " + std::string(name));
      return false;
    }
    auto frame = parseCount(fields_[1], kMaxFrame);
    if (!frame) {
      fail(number, "bad frame number " + quoted(fields_[1]));
      return false;
    }
    // Equal frames are fine, since one frame can have several inputs and a check: 5, 5, 7 passes,
    // but a 6 after that is refused.
    if (*frame < recording_.lastFrame) {
      fail(number, "frame " + std::to_string(*frame) + " goes backwards (after frame " +
                       std::to_string(recording_.lastFrame) + ")");
      return false;
    }
    bool ok = false;
    if (name == "key") {
      ok = parseKey(number, *frame, hadComment);
    } else if (name == "stick") {
      ok = parseStick(number, *frame);
    } else if (name == "button") {
      ok = parseButton(number, *frame);
    } else if (name == "check") {
      ok = parseCheck(number, *frame);
    } else {
      ok = expectFields(number, 2, "end FRAME");
      recording_.end = *frame;
    }
    if (ok) recording_.lastFrame = *frame;
    return ok;
  }

  bool parseKey(int number, std::int64_t frame, bool hadComment) {
    // In "key 5 #" the comment cut has taken the text away and left two fields; this names the
    // likely cause instead of a wrong field count.
    if (fields_.size() == 2 && hadComment) {
      fail(number, "no key text (a # key is written \\x23)");
      return false;
    }
    if (!expectFields(number, 3, "key FRAME TEXT")) return false;
    std::string problem;
    auto bytes = unescapeKey(fields_[2], problem);
    if (!bytes) {
      fail(number, problem);
      return false;
    }
    // Two bytes are allowed only when the first is zero, the form of a key that has a scan code
    // instead of a character.
    if (bytes->size() > 2 || (bytes->size() == 2 && (*bytes)[0] != '\0')) {
      fail(number,
           "key " + quoted(fields_[2]) + " is not one character, nor \\x00 and a scan code");
      return false;
    }
    recording_.events.push_back(InputEvent::key(frame, *bytes));
    return true;
  }

  bool parseStick(int number, std::int64_t frame) {
    if (!expectFields(number, 6, "stick FRAME AX AY BX BY")) return false;
    console::StickCounts counts{};
    for (std::size_t i = 0; i < counts.size(); ++i) {
      // The counts follow the record's name and frame, hence the offset of 2. The limit of 255
      // lets the cast to a byte below keep the value.
      auto count = parseCount(fields_[i + 2], 255);
      if (!count) {
        fail(number, "bad stick count " + quoted(fields_[i + 2]) + ", expected 0..255");
        return false;
      }
      counts[i] = static_cast<std::uint8_t>(*count);
    }
    recording_.events.push_back(InputEvent::stick(frame, counts));
    return true;
  }

  bool parseButton(int number, std::int64_t frame) {
    if (!expectFields(number, 4, "button FRAME 1..4 0/1")) return false;
    auto button = parseCount(fields_[2], console::kButtons);
    // parseCount only limits the value from above, so button 0 has to be refused here.
    if (!button || *button < 1) {
      fail(number, "bad button " + quoted(fields_[2]) + ", expected 1..4");
      return false;
    }
    auto down = parseCount(fields_[3], 1);
    if (!down) {
      fail(number, "bad button state " + quoted(fields_[3]) + ", expected 1 (down) or 0 (up)");
      return false;
    }
    recording_.events.push_back(
        InputEvent::buttonChange(frame, static_cast<int>(*button), *down == 1));
    return true;
  }

  bool parseCheck(int number, std::int64_t frame) {
    if (!expectFields(number, 3, "check FRAME HASH")) return false;
    auto hash = parseHash(fields_[2]);
    if (!hash) {
      fail(number, "bad hash " + quoted(fields_[2]) + ", expected 16 hex digits");
      return false;
    }
    // Checks are kept apart from the input events, so the order in the file between a check and an
    // input of the same frame is not preserved.
    recording_.checks.push_back(CheckPoint{frame, *hash});
    return true;
  }

  RecordingError& error_;
  Recording recording_;
  // Needed as a flag of its own, because midnight is a valid clock with the value 0.
  bool haveClock_ = false;
  // Views into the text being parsed, replaced at each record; a member so that its storage is
  // reused from line to line.
  std::vector<std::string_view> fields_;
};

}  // namespace

std::optional<Recording> parseRecording(std::string_view text, RecordingError& error) {
  return Parser(error).parse(text);
}

std::optional<Recording> parseRecording(std::istream& in, RecordingError& error) {
  std::string text;
  char buffer[1 << 16];
  // Stops after the first block that takes the text past the limit: that is enough for parse to
  // refuse it, and an endless stream is not read on.
  while (text.size() <= kMaxRecordingBytes) {
    in.read(buffer, sizeof buffer);
    // The last block is usually short and sets the fail state, so its bytes are appended before
    // the stream is tested.
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (!in) break;
  }
  // Reaching the end of the input sets failbit as well, so only badbit tells a real read error
  // from a normal end.
  if (in.bad()) {
    error = RecordingError{0, "cannot read the file"};
    return std::nullopt;
  }
  return parseRecording(text, error);
}

std::optional<Recording> loadRecording(const std::string& path, RecordingError& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = RecordingError{0, std::string("cannot open: ") + std::strerror(errno)};
    return std::nullopt;
  }
  return parseRecording(in, error);
}

}  // namespace platform
