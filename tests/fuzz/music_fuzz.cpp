// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzzes the music text parser: tunes one after another with the settings carried between them;
// each is accepted or refused, and what is accepted is playable.
//
// Input: music texts separated by byte 0.
#include <cstdint>
#include <string_view>

#include "console/music.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool sameSettings(const console::MusicSettings& a, const console::MusicSettings& b) {
  return a.octave == b.octave && a.length == b.length && a.tempo == b.tempo &&
         a.background == b.background;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  // The lowest note is C of octave 0, the highest B of octave 6.
  const auto lowestHz = static_cast<std::uint32_t>(console::noteFrequencyHz(0, 0));
  const auto highestHz = static_cast<std::uint32_t>(console::noteFrequencyHz(6, 6));
  console::MusicSettings settings;
  for (;;) {
    const std::size_t cut = rest.find('\0');
    const std::string_view text = rest.substr(0, cut);
    const console::MusicSettings before = settings;
    const auto tones = console::parseMusic(text, settings);
    if (!tones) {
      FUZZ_CHECK(sameSettings(before, settings));
    } else {
      FUZZ_CHECK(settings.octave >= 0 && settings.octave <= 6);
      FUZZ_CHECK(settings.length >= 1 && settings.length <= 64);
      FUZZ_CHECK(settings.tempo >= 32 && settings.tempo <= 255);
      // At most a tone and a rest per character of the text.
      FUZZ_CHECK(tones->size() <= 2 * text.size());
      for (const console::Tone& tone : *tones) {
        FUZZ_CHECK(tone.durationTicks >= 1);
        FUZZ_CHECK(tone.frequencyHz == 0 ||
                   (tone.frequencyHz >= lowestHz && tone.frequencyHz <= highestHz));
      }
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return 0;
}
