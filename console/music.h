// SPDX-License-Identifier: GPL-2.0-or-later
// The music text: commands to notes, with the settings kept from one tune to the next.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "console/machine.h"

namespace console {

struct MusicSettings {
  int octave = 4;   // 0..6
  int length = 4;   // a note lasts 1/length of a whole note, 1..64
  int tempo = 120;  // quarter notes a minute, 32..255
  bool background = false;
};

// Frequency of a natural (0 = C .. 6 = B) in an octave, in Hz.
int noteFrequencyHz(int note, int octave);

// Turns a music text into queue entries: "MB"/"MF", "O0".."O6", "L1".."L64", the notes "A".."G";
// blanks and ";" are skipped, lower case counts as upper case. Nothing (and settings untouched)
// when the text is malformed or a number is out of range.
std::optional<std::vector<Tone>> parseMusic(std::string_view text, MusicSettings& settings);

}  // namespace console
