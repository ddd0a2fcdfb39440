// SPDX-License-Identifier: GPL-2.0-or-later
// Key decoding for the terminal frontend: escape sequences, UTF-8 and control bytes.
#include "platform/terminal/key_decoder.h"

#include <array>
#include <charconv>

#include "console/scan_codes.h"
#include "platform/shared/cp437.h"
#include "platform/shared/utf8.h"

namespace platform {
namespace {

namespace scan = console::scan;

// Keys without a character code, and their PC scan codes plain, with Shift, with Ctrl, with Alt;
// the rows in the order of Named.
enum class Named {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kCentre,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12
};

struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ScanCodes, 23> kScanCodes = {{
    {scan::kUp, scan::kUp, 141, 152},
    {scan::kDown, scan::kDown, 145, 160},
    {scan::kLeft, scan::kLeft, 115, 155},
    {scan::kRight, scan::kRight, 116, 157},
    {scan::kHome, scan::kHome, 119, 151},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, 159},
    {scan::kPageUp, scan::kPageUp, 132, 153},
    {scan::kPageDown, scan::kPageDown, 118, 161},
    {scan::kInsert, scan::kInsert, 146, 162},
    {scan::kDelete, scan::kDelete, 147, 163},
    {scan::kCentre, scan::kCentre, 143, scan::kCentre},
    {scan::kF1, 84, 94, 104},
    {60, 85, 95, 105},   // F2
    {61, 86, 96, 106},   // F3
    {62, 87, 97, 107},   // F4
    {63, 88, 98, 108},   // F5
    {64, 89, 99, 109},   // F6
    {65, 90, 100, 110},  // F7
    {66, 91, 101, 111},  // F8
    {67, 92, 102, 112},  // F9
    {68, 93, 103, 113},  // F10
    {scan::kF11, 135, 137, 139},
    {scan::kF12, 136, 138, 140},
}};

// Alt with a letter or digit: the scan code of that key.
constexpr std::string_view kLetterScanCodes =
    "\x1E\x30\x2E\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32\x31\x18\x19\x10\x13\x1F\x14\x16\x2F\x11"
    "\x2D\x15\x2C";  // A..Z

enum class Modifier { kNone, kShift, kCtrl, kAlt };

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4). The PC has one code per key and
// modifier; Ctrl wins over Alt, Alt over Shift.
Modifier fromXtermParameter(int value) {
  const int bits = value - 1;
  if (bits <= 0) return Modifier::kNone;
  if (bits & 4) return Modifier::kCtrl;
  if (bits & 2) return Modifier::kAlt;
  return Modifier::kShift;
}

std::string scanKey(std::uint8_t code) {
  return scan::keyText(code);
}

std::string namedKey(Named key, Modifier modifier) {
  const ScanCodes& codes = kScanCodes[static_cast<std::size_t>(key)];
  switch (modifier) {
    case Modifier::kShift:
      return scanKey(codes.shift);
    case Modifier::kCtrl:
      return scanKey(codes.ctrl);
    case Modifier::kAlt:
      return scanKey(codes.alt);
    case Modifier::kNone:
      break;
  }
  return scanKey(codes.plain);
}

// Parameters of a CSI sequence: numbers separated by ';' (missing ones read as 0).
std::array<int, 4> parseParameters(std::string_view text) {
  std::array<int, 4> values{};
  std::size_t index = 0;
  std::size_t start = 0;
  while (index < values.size()) {
    const std::size_t end = text.find(';', start);
    const std::string_view field =
        text.substr(start, end == std::string_view::npos ? end : end - start);
    int value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    values[index++] = value;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return values;
}

std::optional<Named> tildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Named::kHome;
    case 2:
      return Named::kInsert;
    case 3:
      return Named::kDelete;
    case 4:
    case 8:
      return Named::kEnd;
    case 5:
      return Named::kPageUp;
    case 6:
      return Named::kPageDown;
    case 11:
      return Named::kF1;
    case 12:
      return Named::kF2;
    case 13:
      return Named::kF3;
    case 14:
      return Named::kF4;
    case 15:
      return Named::kF5;
    case 17:
      return Named::kF6;
    case 18:
      return Named::kF7;
    case 19:
      return Named::kF8;
    case 20:
      return Named::kF9;
    case 21:
      return Named::kF10;
    case 23:
      return Named::kF11;
    case 24:
      return Named::kF12;
    default:
      return std::nullopt;
  }
}

// The final letter of a CSI or SS3 sequence of a cursor, keypad or F1-F4 key.
std::optional<Named> letterKey(char final) {
  switch (final) {
    case 'A':
      return Named::kUp;
    case 'B':
      return Named::kDown;
    case 'C':
      return Named::kRight;
    case 'D':
      return Named::kLeft;
    case 'H':
      return Named::kHome;
    case 'F':
      return Named::kEnd;
    case 'E':
    case 'G':
      return Named::kCentre;
    case 'P':
      return Named::kF1;
    case 'Q':
      return Named::kF2;
    case 'R':
      return Named::kF3;
    case 'S':
      return Named::kF4;
    default:
      return std::nullopt;
  }
}

// The keypad in application mode (ESC O followed by one letter): the character its key types.
std::optional<char> keypadCharacter(char final) {
  if (final >= 'p' && final <= 'y') return static_cast<char>('0' + (final - 'p'));
  switch (final) {
    case 'M':
      return '\r';
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    case 'X':
      return '=';
    default:
      return std::nullopt;
  }
}

// rxvt's Ctrl-arrows: ESC O a..d.
std::optional<Named> rxvtCtrlArrow(char final) {
  switch (final) {
    case 'a':
      return Named::kUp;
    case 'b':
      return Named::kDown;
    case 'c':
      return Named::kRight;
    case 'd':
      return Named::kLeft;
    default:
      return std::nullopt;
  }
}

constexpr char kEsc = '\x1B';

DecodedKey key(std::string text) {
  return DecodedKey{DecodedKey::Kind::kKey, std::move(text)};
}

// Outcome of decoding at the start of the pending bytes.
struct Step {
  std::size_t consumed = 0;  // 0: incomplete, wait for more bytes
  std::optional<DecodedKey> key;
};

Step decodeCsi(std::string_view p) {
  // p starts with ESC [.
  if (p.size() < 3) return {};
  if (p[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (p.size() < 4) return {};
    if (p[3] >= 'A' && p[3] <= 'E')
      return {4, key(namedKey(static_cast<Named>(static_cast<int>(Named::kF1) + (p[3] - 'A')),
                              Modifier::kNone))};
    return {4, std::nullopt};
  }
  std::size_t index = 2;
  while (index < p.size() && p[index] >= 0x30 && p[index] <= 0x3F)
    ++index;
  const std::string_view parameters = p.substr(2, index - 2);
  // rxvt closes modified editing keys with '$' (Shift) or '^' (Ctrl) instead of '~'.
  if (index < p.size() && p[index] == '$' && !parameters.empty()) {
    const auto named = tildeKey(parseParameters(parameters)[0]);
    return {index + 1,
            named ? std::optional(key(namedKey(*named, Modifier::kShift))) : std::nullopt};
  }
  while (index < p.size() && p[index] >= 0x20 && p[index] <= 0x2F)
    ++index;
  if (index == p.size()) return {};
  const char final = p[index];
  if (final < 0x40 || final > 0x7E) return {index, std::nullopt};  // broken: drop what came before
  const auto values = parseParameters(parameters);
  std::optional<Named> named;
  Modifier modifier = Modifier::kNone;
  if (final == '~' || final == '^' || final == '@') {
    named = tildeKey(values[0]);
    modifier = final == '~' ? fromXtermParameter(values[1]) : Modifier::kCtrl;
  } else if (final == 'Z') {
    return {index + 1, key(scanKey(scan::kShiftTab))};
  } else {
    named = letterKey(final);
    modifier = fromXtermParameter(values[1]);
  }
  if (!named) return {index + 1, std::nullopt};
  return {index + 1, key(namedKey(*named, modifier))};
}

Step decodeSs3(std::string_view p) {
  // p starts with ESC O. Some terminals put a modifier digit between O and the letter.
  std::size_t index = 2;
  while (index < p.size() && p[index] >= '0' && p[index] <= '9')
    ++index;
  if (index == p.size()) return {};
  const char final = p[index];
  const Modifier modifier = index > 2 ? fromXtermParameter(p[index - 1] - '0') : Modifier::kNone;
  if (auto c = keypadCharacter(final)) return {index + 1, key(std::string(1, *c))};
  if (auto named = letterKey(final)) return {index + 1, key(namedKey(*named, modifier))};
  if (auto named = rxvtCtrlArrow(final)) return {index + 1, key(namedKey(*named, Modifier::kCtrl))};
  return {index + 1, std::nullopt};
}

Step decodeText(std::string_view p) {
  const Utf8Step step = decodeUtf8(p);
  if (step.length == 0) return {};
  if (!step.codePoint) return {step.length, std::nullopt};
  const auto code = unicodeToCp437(*step.codePoint);
  if (!code) return {step.length, std::nullopt};
  return {step.length, key(std::string(1, static_cast<char>(*code)))};
}

Step decodeOne(std::string_view p) {
  const auto byte = static_cast<unsigned char>(p[0]);
  if (byte == kEsc) {
    if (p.size() < 2) return {};
    const char next = p[1];
    if (next == '[') return decodeCsi(p);
    if (next == 'O') return decodeSs3(p);
    const auto c = static_cast<unsigned char>(next);
    if (c >= 'a' && c <= 'z')
      return {2, key(scanKey(static_cast<std::uint8_t>(kLetterScanCodes[c - 'a'])))};
    if (c >= 'A' && c <= 'Z')
      return {2, key(scanKey(static_cast<std::uint8_t>(kLetterScanCodes[c - 'A'])))};
    if (c >= '1' && c <= '9')
      return {2, key(scanKey(static_cast<std::uint8_t>(scan::kAlt1 + (c - '1'))))};
    if (c == '0') return {2, key(scanKey(scan::kAlt0))};
    return {1, key("\x1B")};  // Esc, then the next byte on its own
  }
  if (byte == 0x7F || byte == 0x08) return {1, key("\b")};
  if (byte == 0x1A) return {1, DecodedKey{DecodedKey::Kind::kSuspend, {}}};
  if (byte == 0) return {1, std::nullopt};
  if (byte < 0x80) return {1, key(std::string(1, static_cast<char>(byte)))};
  return decodeText(p);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::int64_t nowMs, std::vector<DecodedKey>& out) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  lastByteMs_ = nowMs;
  decode(false, out);
}

void KeyDecoder::expire(std::int64_t nowMs, std::vector<DecodedKey>& out) {
  if (pending_.empty() || nowMs - lastByteMs_ < escapeDelayMs_) return;
  decode(true, out);
}

std::optional<std::int64_t> KeyDecoder::deadlineMs() const {
  if (pending_.empty()) return std::nullopt;
  return lastByteMs_ + escapeDelayMs_;
}

void KeyDecoder::decode(bool timedOut, std::vector<DecodedKey>& out) {
  std::size_t start = 0;
  while (start < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(start);
    Step step = decodeOne(rest);
    if (step.consumed == 0) {
      if (!timedOut) break;
      // Nothing more came: a lone Esc is the Esc key, ESC O is Alt-O, ESC [ is Esc then '[';
      // a longer unfinished sequence or a cut UTF-8 character is dropped.
      if (rest[0] == kEsc && rest.size() == 1) {
        step = {1, key("\x1B")};
      } else if (rest[0] == kEsc && rest.size() == 2 && rest[1] == 'O') {
        step = {2, key(scanKey(24))};
      } else if (rest[0] == kEsc && rest.size() == 2) {
        step = {1, key("\x1B")};
      } else {
        step = {rest.size(), std::nullopt};
      }
    }
    if (step.key) out.push_back(std::move(*step.key));
    start += step.consumed;
  }
  pending_.erase(0, start);
}

int escapeDelayFromEnvironment(const char* value, int fallbackMs) {
  if (value == nullptr || *value == '\0') return fallbackMs;
  const std::string_view text(value);
  int parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size() || parsed < 0 || parsed > 10000)
    return fallbackMs;
  return parsed;
}

}  // namespace platform
