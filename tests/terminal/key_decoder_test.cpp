// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal key decoder: byte sequences in, pollKey's keys out, on both sides of the Esc delay.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Feeds hand-written byte strings to a KeyDecoder under a made-up clock and compares the events it
// appends with expected lists. No test sleeps or reads real time: each passes its own milliseconds
// to feed and expire, so the edges of the 50 ms delay can be hit exactly. The table of complete
// sequences goes through decodeAll, while the timing tests drive the decoder step by step, calling
// expire before and after the deadline. The last test covers the parsing of the delay setting.
constexpr int kDelayMs = 50;

std::string scan(int code) {
  // The braces matter: they make a two-character string, a NUL and then the code. Parentheses
  // would pick the constructor that takes a count and a character, and a count of 0 gives an empty
  // string.
  return std::string{'\0', static_cast<char>(code)};
}

// Wraps each text as one kKey event, in order, so a list compares directly with the decoder's
// output. An event of another kind has to be spelled out, as the ctrl-z case does.
std::vector<DecodedKey> keys(std::initializer_list<std::string> texts) {
  std::vector<DecodedKey> out;
  for (const auto& text : texts)
    out.push_back({DecodedKey::Kind::kKey, text});
  return out;
}

// Every sequence is fed in one piece and the delay then allowed to run out.
std::vector<DecodedKey> decodeAll(std::string_view bytes) {
  KeyDecoder decoder(kDelayMs);
  std::vector<DecodedKey> out;
  decoder.feed(bytes, 1000, out);
  // Without this call a trailing Esc would stay pending: "\x1B\x1B" is expected to give two Esc
  // keys.
  decoder.expire(1000 + kDelayMs, out);
  return out;
}

struct Case {
  const char* name;
  // A std::string can carry a NUL, but only if built with a length, as in the "nul is dropped"
  // case; from a plain literal it would end up empty.
  std::string bytes;
  std::vector<DecodedKey> expected;
};

TEST(KeyDecoder, TranslatesByteSequences) {
  // In xterm's form the number after the semicolon is the modifier: 2 is Shift, 3 Alt, 5 Ctrl. So
  // "1;5F" is Ctrl-End, code 117, while plain End is 79. The Alt literals are split in two because
  // a hex escape swallows every hex digit after it, and "\x1Bf" would be read as one escape. The
  // trailing x or z in the dropped cases shows that decoding resumes right after the bytes that
  // are discarded.
  const Case cases[] = {
      {"letters", "FgH", keys({"F", "g", "H"})},
      {"enter", "\r", keys({"\r"})},
      {"delete byte is backspace", "\x7F", keys({"\b"})},
      {"control-h is backspace", "\x08", keys({"\b"})},
      {"tab", "\t", keys({"\t"})},
      {"ctrl-c is break", "\x03", keys({"\x03"})},
      {"ctrl-s reaches the program", "\x13", keys({"\x13"})},
      {"nul is dropped", std::string("\0", 1), {}},
      {"ctrl-z suspends", "\x1A", {{DecodedKey::Kind::kSuspend, ""}}},
      {"up", "\x1B[A", keys({scan(72)})},
      {"down", "\x1B[B", keys({scan(80)})},
      {"right", "\x1B[C", keys({scan(77)})},
      {"left", "\x1B[D", keys({scan(75)})},
      {"up in keypad mode", "\x1BOA", keys({scan(72)})},
      {"home", "\x1B[H", keys({scan(71)})},
      {"end", "\x1B[F", keys({scan(79)})},
      {"home vt220", "\x1B[1~", keys({scan(71)})},
      {"end vt220", "\x1B[4~", keys({scan(79)})},
      {"home rxvt", "\x1B[7~", keys({scan(71)})},
      {"end ss3", "\x1BOF", keys({scan(79)})},
      {"insert", "\x1B[2~", keys({scan(82)})},
      {"delete", "\x1B[3~", keys({scan(83)})},
      {"page up", "\x1B[5~", keys({scan(73)})},
      {"page down", "\x1B[6~", keys({scan(81)})},
      {"f1 ss3", "\x1BOP", keys({scan(59)})},
      {"f4 ss3", "\x1BOS", keys({scan(62)})},
      {"f1 vt220", "\x1B[11~", keys({scan(59)})},
      {"f5", "\x1B[15~", keys({scan(63)})},
      {"f6", "\x1B[17~", keys({scan(64)})},
      {"f10", "\x1B[21~", keys({scan(68)})},
      {"f11", "\x1B[23~", keys({scan(133)})},
      {"f12", "\x1B[24~", keys({scan(134)})},
      {"f1 linux console", "\x1B[[A", keys({scan(59)})},
      {"f5 linux console", "\x1B[[E", keys({scan(63)})},
      {"ctrl-end xterm", "\x1B[1;5F", keys({scan(117)})},
      {"ctrl-end vt220", "\x1B[4;5~", keys({scan(117)})},
      {"ctrl-end rxvt", "\x1B[8^", keys({scan(117)})},
      {"ctrl-left", "\x1B[1;5D", keys({scan(115)})},
      {"ctrl-right rxvt", "\x1BOc", keys({scan(116)})},
      {"shift-up is up", "\x1B[1;2A", keys({scan(72)})},
      {"shift-f1", "\x1B[1;2P", keys({scan(84)})},
      {"ctrl-f10", "\x1B[21;5~", keys({scan(103)})},
      {"alt-f12", "\x1B[24;3~", keys({scan(140)})},
      {"shift-tab", "\x1B[Z", keys({scan(15)})},
      {"keypad 5", "\x1B[E", keys({scan(76)})},
      {"keypad enter", "\x1BOM", keys({"\r"})},
      {"keypad digits and signs", "\x1BOp\x1BOy\x1BOk\x1BOm\x1BOj\x1BOo\x1BOn",
       keys({"0", "9", "+", "-", "*", "/", "."})},
      {"alt-letter",
       "\x1B"
       "f",
       keys({scan(33)})},
      {"alt-digit",
       "\x1B"
       "1",
       keys({scan(120)})},
      {"unknown sequence is dropped", "\x1B[99~x", keys({"x"})},
      {"unknown csi final is dropped", "\x1B[?1;2cx", keys({"x"})},
      {"utf-8 mapped to code page 437", "\xC3\xA9\xE2\x96\x88", keys({"\x82", "\xDB"})},
      {"unmappable utf-8 is dropped", "\xE2\x82\xACz", keys({"z"})},
      {"stray continuation byte is dropped", "\x80z", keys({"z"})},
      {"escape then escape", "\x1B\x1B", keys({"\x1B", "\x1B"})},
      {"keys run together", "a\x1B[Ab\x1BOPc", keys({"a", scan(72), "b", scan(59), "c"})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decodeAll(c.bytes), c.expected) << c.name;
}

TEST(KeyDecoder, EscapeWaitsForItsDelay) {
  KeyDecoder decoder(kDelayMs);
  std::vector<DecodedKey> out;
  decoder.feed("\x1B", 1000, out);
  EXPECT_TRUE(out.empty());
  // The deadline is the arrival time plus the delay, 1000 + 50 = 1050.
  ASSERT_EQ(decoder.deadlineMs(), 1000 + kDelayMs);
  decoder.expire(1000 + kDelayMs - 1, out);
  EXPECT_TRUE(out.empty()) << "one millisecond before the delay runs out";
  // The deadline itself counts as run out: 1049 gives nothing, 1050 gives the key.
  decoder.expire(1000 + kDelayMs, out);
  EXPECT_EQ(out, keys({"\x1B"}));
  EXPECT_FALSE(decoder.deadlineMs());
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWithinTheDelayIsOneKey) {
  KeyDecoder decoder(kDelayMs);
  std::vector<DecodedKey> out;
  decoder.feed("\x1B", 1000, out);
  decoder.expire(1000 + kDelayMs - 1, out);
  // Arriving at 1049, this byte starts the delay afresh, moving the deadline from 1050 to 1099.
  decoder.feed("[", 1000 + kDelayMs - 1, out);
  // At 1098 the first deadline is long past. Had the delay been counted from the Esc alone, this
  // call would give up the prefix as separate keys.
  decoder.expire(1000 + 2 * kDelayMs - 2, out);
  decoder.feed("1;5", 1000 + 2 * kDelayMs - 2, out);
  EXPECT_TRUE(out.empty());
  decoder.feed("F", 1000 + 2 * kDelayMs, out);
  EXPECT_EQ(out, keys({scan(117)}));
}

TEST(KeyDecoder, UnfinishedPrefixesAfterTheDelay) {
  // What a prefix turns into when time runs out depends on how far it got: Esc and a bracket
  // become two keys, Esc and O become Alt-O (code 24), and a sequence already holding parameters
  // or a partial character yields nothing.
  const Case cases[] = {
      {"escape then bracket typed slowly", "\x1B[", keys({"\x1B", "["})},
      {"escape O is alt-o", "\x1BO", keys({scan(24)})},
      {"unfinished csi is dropped", "\x1B[1;5", {}},
      {"cut utf-8 is dropped", "\xE2\x96", {}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(kDelayMs);
    std::vector<DecodedKey> out;
    decoder.feed(c.bytes, 1000, out);
    EXPECT_TRUE(out.empty()) << c.name << ": before the delay";
    decoder.expire(1000 + kDelayMs, out);
    EXPECT_EQ(out, c.expected) << c.name;
    // A dropped prefix must clear its deadline just as a delivered key does.
    EXPECT_FALSE(decoder.deadlineMs()) << c.name;
  }
}

TEST(KeyDecoder, EscapeDelayFromTheEnvironment) {
  EXPECT_EQ(escapeDelayFromEnvironment(nullptr, 50), 50);
  EXPECT_EQ(escapeDelayFromEnvironment("", 50), 50);
  EXPECT_EQ(escapeDelayFromEnvironment("10", 50), 10);
  // Zero is a valid delay and must not be mistaken for a missing value.
  EXPECT_EQ(escapeDelayFromEnvironment("0", 50), 0);
  // The whole text must be a number; reading just the leading digits would give 25 here instead of
  // the fallback.
  EXPECT_EQ(escapeDelayFromEnvironment("25ms", 50), 50);
  EXPECT_EQ(escapeDelayFromEnvironment("-5", 50), 50);
  EXPECT_EQ(escapeDelayFromEnvironment("99999", 50), 50);
}

}  // namespace
}  // namespace platform
