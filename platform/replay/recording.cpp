// Recording files: the parser, the key escapes and the line writer.
#include "platform/replay/recording.h"

#include <cassert>
#include <cerrno>
#include <iomanip>
#include <locale>
#include <sstream>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>

#include "platform/replay/page_hash.h"

namespace platform {

// Turns the text of a recording into a Recording, and events back into lines of text. Parser goes
// through the text once: each line loses its comment, is split into fields and goes to the
// function for its record, which adds to the recording or fills in the error; the first error ends
// the parse. The version must come first, a clock line before any line with a frame number, and
// frame numbers may not go backwards. Keys pass through escapeKey() on the way out and
// unescapeKey() on the way in, and deliver() hands a finished event to an input sink.
InputEvent InputEvent::key(std::int64_t frame, std::string_view text) {
  assert(text.size() == 1 || text.size() == 2);
  InputEvent event;
  event.frame = frame;
  event.kind = Kind::kKey;
  // Where asserts are compiled out, a longer text is cut to its first two bytes, so the copy below
  // never takes more than two.
  event.keyLength = static_cast<std::uint8_t>(text.size() < 2 ? text.size() : 2);
  for (std::size_t i = 0; i < event.keyLength; ++i)
    event.keyBytes[i] = text[i];
  return event;
}

InputEvent InputEvent::stick(std::int64_t frame, const console::StickCounts& counts) {
  InputEvent event;
  event.frame = frame;
  event.kind = Kind::kStick;
  event.counts = counts;
  return event;
}

InputEvent InputEvent::buttonChange(std::int64_t frame, int button, bool down) {
  // parseButton() checks this same range before it calls, so a bad number in a file gives an error
  // message and does not reach the assert.
  assert(button >= 1 && button <= console::kButtons);
  InputEvent event;
  event.frame = frame;
  event.kind = Kind::kButton;
  event.button = static_cast<std::uint8_t>(button);
  event.down = down;
  return event;
}

void deliver(const InputEvent& event, console::InputSink& sink) {
  // The kind decides which fields of the event mean anything; the others were never filled in by
  // the functions above.
  switch (event.kind) {
    case InputEvent::Kind::kKey:
      sink.keyTyped(event.keyText());
      break;
    case InputEvent::Kind::kStick:
      sink.stickMoved(event.counts);
      break;
    case InputEvent::Kind::kButton:
      sink.buttonChanged(event.button, event.down);
      break;
  }
}

std::string RecordingError::text() const {
  if (line <= 0) return what;
  return "line " + std::to_string(line) + ": " + what;
}

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The byte must be unsigned: a negative char shifted right would index before the start of the
// table.
void appendHexByte(std::string& out, unsigned char byte) {
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 15];
}

// Both cases are read, although appendHexByte() writes capitals only. -1 means the character is no
// hex digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A field of the file as an error message shows it: quoted, anything unprintable escaped, so that
// a damaged file cannot send control sequences to the user's terminal.
std::string quoted(std::string_view field) {
  std::string out = "'";
  for (char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    // Compared as unsigned, so bytes from 0x80 up are escaped too: a two-byte UTF-8 letter shows
    // as two \x escapes. Quotes and backslashes stay as they are, so the result is for reading and
    // not for parsing back.
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      appendHexByte(out, byte);
    }
  }
  out += "'";
  return out;
}

// A decimal count without sign, at most `max`.
std::optional<std::int64_t> parseCount(std::string_view field, std::int64_t max) {
  // Eighteen digits give at most 10^18 - 1, which fits in 64 signed bits, so the loop cannot
  // overflow. Leading zeros count towards the limit.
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
  if (field.size() != 11 || field[2] != ':' || field[5] != ':' || field[8] != '.') {
    return std::nullopt;
  }
  std::int64_t parts[4];
  for (int i = 0; i < 4; ++i) {
    // The fields start at 0, 3, 6 and 9, each two digits and a separator apart. parseCount()
    // refuses signs and spaces, so "1 " or "-1" fails here.
    auto part = parseCount(field.substr(static_cast<std::size_t>(3 * i), 2), 99);
    if (!part) return std::nullopt;
    parts[i] = *part;
  }
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  // Hundredths of a second since midnight: 01:02:03.04 gives 62 minutes, then 3723 seconds, then
  // 372304.
  return ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 100 + parts[3];
}

// A number in the classic locale, whatever the user's (streams rather than from_chars, which not
// every toolchain we build with has for floating point).
bool readClassicNumber(std::string_view text, double& value) {
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  in >> value;
  // The whole text must be used up: "1.5x" leaves the x and is refused. fail() has to be asked
  // first, because peek() on a stream already at its end sets failbit itself.
  return !in.fail() && in.peek() == std::char_traits<char>::eof();
}

// The fewest decimals that read back as the same double, in the classic locale.
std::string shortestFixed(double value) {
  std::string text;
  // 18.2 gives "18" at first, which reads back as another number, then "18.2", which matches and
  // ends the loop. A double needs at most 17 significant digits, so 20 decimals are enough for
  // values from 0.001 up; for a smaller one that never matches, the 20-decimal text is returned.
  for (int decimals = 0; decimals <= 20; ++decimals) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(decimals) << value;
    text = out.str();
    double back = 0;
    if (readClassicNumber(text, back) && back == value) break;
  }
  return text;
}

// Digits with an optional fraction.
std::optional<double> parseSpeed(std::string_view field) {
  std::size_t digits = 0;
  bool point = false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Stricter than the stream that reads the number afterwards: signs and exponents such as "1e3"
    // are refused, and a point needs a character on both sides, so ".5" and "5." fail.
    const char c = field[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point && i > 0 && i + 1 < field.size()) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || digits > 30) return std::nullopt;
  double value = 0;
  if (!readClassicNumber(field, value)) return std::nullopt;
  if (!console::Pace::accepts(value)) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> parseHash(std::string_view field) {
  // Sixteen hex digits fill the 64 bits exactly, so nothing is shifted out below, and a small hash
  // must carry its leading zeros.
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
    // For the last field `space` is npos, and substr cuts the oversized length down to what is
    // left. The fields are views into the line and last only as long as its text.
    const std::string_view field = line.substr(start, space - start);
    if (field.empty()) return false;
    fields.push_back(field);
    if (space == std::string_view::npos) return true;
    start = space + 1;
  }
}

// Holds the state of a single parse. parse() moves the recording out at the end, so each text
// needs a Parser of its own.
class Parser {
 public:
  explicit Parser(RecordingError& error) : error_(error) {}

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
      // A last line without a newline is read like the others. When the text does end in one,
      // `start` reaches its size and no extra empty line is counted.
      if (newline == std::string_view::npos) newline = text.size();
      ++number;
      if (!parseLine(number, text.substr(start, newline - start))) return std::nullopt;
      start = newline + 1;
    }
    // Checked at the end because a file with no framed lines never meets the check in
    // parseFramed(). A missing end line is no error: `end` then stays unset.
    if (!haveClock_) return fail(number, "no clock line in the file");
    return std::move(recording_);
  }

 private:
  // Returning nullopt lets parse() write `return fail(...)`; the bool functions ignore the result
  // and return false themselves.
  std::nullopt_t fail(int line, std::string what) {
    error_.line = line;
    error_.what = std::move(what);
    return std::nullopt;
  }

  bool parseLine(int number, std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // written on another system
    // This runs before the comment is cut off, so control bytes are refused inside comments too.
    // Tabs and bytes from 0x80 up pass.
    for (char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
        std::string what = "binary data (byte 0x";
        appendHexByte(what, byte);
        fail(number, what + ")");
        return false;
      }
    }
    // A # starts a comment wherever it stands, even within a key's text, which is why escapeKey()
    // writes it as \x23. With the blanks before it trimmed, "end 90  # done" becomes "end 90".
    const std::size_t hash = line.find('#');
    const bool hadComment = hash != std::string_view::npos;
    if (hadComment) line = line.substr(0, hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);

    // Tested before empty lines are skipped, so a blank line or a comment cannot come ahead of the
    // version.
    if (number == 1) {
      if (line == "slivo-recording 1") return true;
      // The prefix is 16 characters with its space, so "slivo-recording 2" is reported as unknown
      // version '2', not as some other kind of file.
      if (line.substr(0, 16) == "slivo-recording ") {
        fail(number, "unknown version " + quoted(line.substr(16)) + ", this program reads 1");
      } else {
        fail(number, "not a recording: the first line must be \"slivo-recording 1\"");
      }
      return false;
    }
    if (line.empty()) return true;
    // Trailing blanks are gone by now, so a failure means a leading or a doubled space. A tab does
    // not separate fields: it stays inside one and makes that field invalid.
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

  // `count` includes the record's name. The functions below index fields_ freely once this has
  // returned true.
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
    auto speed = parseSpeed(fields_[1]);
    if (!speed) {
      fail(number, "bad speed " + quoted(fields_[1]) + ", expected a number from 0.001 to 1000000000");
      return false;
    }
    recording_.speed = *speed;
    return true;
  }

  bool parseFramed(int number, std::string_view name, bool hadComment) {
    // The largest number of 18 digits, the same limit that parseCount() sets by length.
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
    // An equal frame is allowed, since several events and a check may share one.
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
      // Also set when the field count was wrong, which has no effect: `ok` is then false and the
      // whole parse is given up.
      recording_.end = *frame;
    }
    // Check and end lines move this on as well as events, so the order holds across all framed
    // records.
    if (ok) recording_.lastFrame = *frame;
    return ok;
  }

  bool parseKey(int number, std::int64_t frame, bool hadComment) {
    // "key 12 #" arrives here as two fields because its # was taken for a comment; the message
    // tells the user how to write that key.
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
    // Two bytes are accepted only as a zero byte and a scan code. Fewer than one cannot occur,
    // since a field is never empty and each character or escape gives a byte, so the assert in
    // InputEvent::key() holds.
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
      // The counts follow the record's name and frame, hence the + 2. The limit of 255 makes the
      // narrowing to uint8_t below lossless.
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
    // parseCount() has only an upper limit, so a button 0 has to be caught here.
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
    // Checks go into a list of their own, so their order relative to events of the same frame is
    // not kept.
    recording_.checks.push_back(CheckPoint{frame, *hash});
    return true;
  }

  RecordingError& error_;
  Recording recording_;
  bool haveClock_ = false;
  std::vector<std::string_view> fields_;
};

}  // namespace

std::optional<Recording> parseRecording(std::string_view text, RecordingError& error) {
  return Parser(error).parse(text);
}

std::optional<Recording> parseRecording(std::istream& in, RecordingError& error) {
  std::string text;
  char buffer[1 << 16];
  // Reading stops once the text is over the limit, so an endless stream costs at most one 64 KiB
  // block more than that; the parser then refuses the text for its size.
  while (text.size() <= kMaxRecordingBytes) {
    in.read(buffer, sizeof buffer);
    // The last block is usually short and sets failbit, so its bytes must be added before the
    // stream is tested.
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (!in) break;
  }
  // Reaching the end is the normal way out of the loop; only badbit means that the data could not
  // be read.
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

std::string escapeKey(std::string_view bytes) {
  // A scan code is no character: \x00\x48 for Up reads better than \x00H.
  const bool scanCode = bytes.size() == 2 && bytes[0] == '\0';
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // The space is escaped because it separates fields, # because it starts a comment, and the
    // backslash because it starts an escape. A space thus becomes \x20.
    if (byte > 0x20 && byte < 0x7F && c != '\\' && c != '#' && !scanCode) {
      out += c;
    } else {
      out += "\\x";
      appendHexByte(out, byte);
    }
  }
  return out;
}

std::optional<std::string> unescapeKey(std::string_view text, std::string& error) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c != '\\') {
      // The bytes refused here include all those that escapeKey() escapes for being unprintable or
      // a space, so a key has to be spelled out in plain ASCII.
      if (byte <= 0x20 || byte >= 0x7F) {
        error = "byte 0x";
        appendHexByte(error, byte);
        error += " in a key must be written \\x";
        appendHexByte(error, byte);
        return std::nullopt;
      }
      out += c;
      continue;
    }
    if (i + 1 >= text.size()) {
      error = "key escape cut short: " + quoted(text);
      return std::nullopt;
    }
    const char kind = text[++i];
    if (kind == 'r') {
      out += '\r';
    } else if (kind == 't') {
      out += '\t';
    } else if (kind == '\\') {
      out += '\\';
    } else if (kind == 'x') {
      // `i` is at the x, and both digits after it must exist: "\x4" has length 3 and i + 2 is 3,
      // so it is cut short.
      if (i + 2 >= text.size()) {
        error = "key escape cut short: " + quoted(text);
        return std::nullopt;
      }
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) {
        error = "bad key escape in " + quoted(text) + ", expected \\x and two hex digits";
        return std::nullopt;
      }
      // For \x48 this is 4 * 16 + 8 = 72, the letter H.
      out += static_cast<char>(high * 16 + low);
      // Skips the first digit and lands on the second; the loop's own step then moves past it.
      i += 2;
    } else {
      error = "unknown key escape " + quoted(text.substr(i - 1, 2)) + " in " + quoted(text);
      return std::nullopt;
    }
  }
  return out;
}

std::string formatClock(console::TimeOfDay time) {
  // Less than a full day keeps the hours at 23 or below, so two digits are enough for each field.
  assert(time.hundredths >= 0 && time.hundredths < 24LL * 60 * 60 * 100);
  const std::int64_t h = time.hundredths;
  // The reverse of parseClock(): 372304 gives 1, then 62 % 60 = 2, then 3723 % 60 = 3, then 4,
  // written as 01:02:03.04.
  const std::int64_t fields[4] = {h / 360000, h / 6000 % 60, h / 100 % 60, h % 100};
  std::string out;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) out += i == 3 ? '.' : ':';
    out += static_cast<char>('0' + fields[i] / 10);
    out += static_cast<char>('0' + fields[i] % 10);
  }
  return out;
}

void RecordingWriter::writeHeader(console::TimeOfDay clock, const console::Pace& pace) {
  line("slivo-recording 1");
  line("clock " + formatClock(clock));
  // At the PC timer's rate no speed line is written, and the parser leaves the recording's speed
  // unset.
  if (!pace.isPcTimer()) {
    // Shortest text that reads back as the same double, so the replay's clock matches exactly.
    line("speed " + shortestFixed(pace.framesPerSecond()));
  }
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
        // to_string takes the uint8_t as an integer; appending `count` itself would add a single
        // character with that code.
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

// parseHash() reads the line back only if hashText() gives exactly 16 hex digits.
void RecordingWriter::writeCheck(std::int64_t frame, std::uint64_t hash) {
  line("check " + std::to_string(frame) + " " + hashText(hash));
}

void RecordingWriter::writeEnd(std::int64_t frame) {
  line("end " + std::to_string(frame));
}

// A stream's error bits stay set until cleared, so one failed line keeps this false for the lines
// after it.
bool RecordingWriter::good() const {
  return out_.good();
}

// Nothing is reported from here; a caller learns of a failed write by asking good().
void RecordingWriter::line(const std::string& text) {
  out_ << text << '\n';
  out_.flush();
}

}  // namespace platform
