// SPDX-License-Identifier: GPL-2.0-or-later
// The music text's commands, pitch and note lengths.
#include "console/music.h"

#include <cctype>

namespace console {
namespace {

// The naturals of octave 6, C to B.
constexpr int kOctave6Hz[7] = {4186, 4699, 5274, 5588, 6272, 7040, 7902};

// Position of a note letter within the octave, which runs upwards from C.
int noteIndex(char letter) {
  // The result indexes kOctave6Hz; -1 marks a character that is no note. Only capitals match, so
  // the caller converts the letter first.
  switch (letter) {
    case 'C':
      return 0;
    case 'D':
      return 1;
    case 'E':
      return 2;
    case 'F':
      return 3;
    case 'G':
      return 4;
    case 'A':
      return 5;
    case 'B':
      return 6;
    default:
      return -1;
  }
}

}  // namespace

// Each octave down halves the pitch, so the octave 6 value is shifted right by 6 - octave. Adding
// half the divisor first rounds to the nearest: C in octave 4 gives (4186 + 2) >> 2 = 1047, where
// plain shifting would give 1046.
int noteFrequencyHz(int note, int octave) {
  const int shift = 6 - octave;
  const int hz = kOctave6Hz[note];
  // Octave 6 returns early because the rounding term would otherwise shift by -1, which is
  // undefined.
  if (shift == 0) return hz;
  return (hz + (1 << (shift - 1))) >> shift;  // halves upwards
}

std::optional<std::vector<Tone>> parseMusic(std::string_view text, MusicSettings& settings) {
  MusicSettings s = settings;
  std::vector<Tone> tones;
  std::size_t pos = 0;
  auto upper = [&](std::size_t at) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
  };
  // Reads at most four digits at pos, so the value cannot overflow. A fifth digit stays in the
  // text and fails as an unknown command in the main loop.
  auto number = [&](int low, int high) -> std::optional<int> {
    int value = 0;
    std::size_t digits = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && digits < 4) {
      value = value * 10 + (text[pos] - '0');
      ++pos;
      ++digits;
    }
    if (digits == 0 || value < low || value > high) return std::nullopt;
    return value;
  };
  while (pos < text.size()) {
    const char c = upper(pos++);
    if (c == ' ' || c == ';') continue;
    if (c == 'M') {
      if (pos >= text.size()) return std::nullopt;
      const char mode = upper(pos++);
      if (mode == 'B') {
        s.background = true;
      } else if (mode == 'F') {
        s.background = false;
      } else {
        return std::nullopt;
      }
    } else if (c == 'O') {
      auto octave = number(0, 6);
      if (!octave) return std::nullopt;
      s.octave = *octave;
    } else if (c == 'L') {
      auto length = number(1, 64);
      if (!length) return std::nullopt;
      s.length = *length;
    } else if (noteIndex(c) >= 0) {
      // A whole note at tempo 1 lasts 139776 music ticks; normal articulation sounds 7/8 of it.
      const std::uint32_t d = static_cast<std::uint32_t>(139776 / (s.tempo * s.length));
      // At tempo 120 and length 4, d is 139776 / 480 = 291 ticks: 254 sound and 36 are silent,
      // each part rounded down.
      const std::uint32_t sounding = d * 7 / 8 > 0 ? d * 7 / 8 : 1;
      tones.push_back(
          Tone{static_cast<std::uint32_t>(noteFrequencyHz(noteIndex(c), s.octave)), sounding});
      if (d / 8 > 0) tones.push_back(Tone{0, d / 8});
    } else {
      return std::nullopt;
    }
  }
  // The commands worked on a copy; it is stored only here, once the whole text has parsed.
  settings = s;
  return tones;
}

}  // namespace console
