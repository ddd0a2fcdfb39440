// SPDX-License-Identifier: GPL-2.0-or-later
// The music text: the game's tune as queue entries, pitch, lengths, and refused texts.
#include "console/music.h"

#include <gtest/gtest.h>

namespace console {
namespace {

// Parses music texts into queue entries and checks pitch, ticks and the settings left behind. A
// note gives two entries, a tone and a silence of 0 Hz, both in whole ticks: for L32 the pair is
// 31 + 4 = 35, so seven notes give 245.
TEST(MusicTest, TheGamesTuneIsSevenRisingNotesOfThirtyOneTicksWithFourSilentTicks) {
  MusicSettings settings;
  auto tones = parseMusic("MB O4 L32 CDEFGAB", settings);
  ASSERT_TRUE(tones);
  const std::uint32_t expectedHz[] = {1047, 1175, 1319, 1397, 1568, 1760, 1976};
  ASSERT_EQ(tones->size(), 14u);
  std::uint32_t total = 0;
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ((*tones)[2 * i], (Tone{expectedHz[i], 31}));
    EXPECT_EQ((*tones)[2 * i + 1], (Tone{0, 4}));
    total += (*tones)[2 * i].durationTicks + (*tones)[2 * i + 1].durationTicks;
  }
  EXPECT_EQ(total, 245u);
  EXPECT_TRUE(settings.background);
  EXPECT_EQ(settings.octave, 4);
  EXPECT_EQ(settings.length, 32);
}

TEST(MusicTest, PitchHalvesPerOctaveRoundingHalvesUp) {
  // The octave 6 pitch is halved 6 - octave times: C of octave 4 is 4186 / 4 = 1046.5, which
  // rounds up to the 1047 of the tune.
  EXPECT_EQ(noteFrequencyHz(5, 2), 440);  // A of octave 2
  EXPECT_EQ(noteFrequencyHz(0, 6), 4186);
  EXPECT_EQ(noteFrequencyHz(0, 0), 65);    // 4186 / 64 = 65.4
  EXPECT_EQ(noteFrequencyHz(6, 5), 3951);  // 7902 / 2
  EXPECT_EQ(noteFrequencyHz(3, 4), 1397);  // 5588 / 4 = 1397
}

TEST(MusicTest, LengthsAndLowerCaseAndSeparators) {
  MusicSettings settings;
  auto tones = parseMusic("o2 l1 a; l64 c", settings);
  ASSERT_TRUE(tones);
  // L1 at tempo 120: 139776 / 120 = 1164 ticks, 1018 sounding and 145 silent.
  ASSERT_EQ(tones->size(), 4u);
  EXPECT_EQ((*tones)[0], (Tone{440, 1018}));
  EXPECT_EQ((*tones)[1], (Tone{0, 145}));
  // L64: 18 ticks, 15 sounding and 2 silent.
  EXPECT_EQ((*tones)[2], (Tone{262, 15}));
  EXPECT_EQ((*tones)[3], (Tone{0, 2}));
  EXPECT_FALSE(settings.background);
}

TEST(MusicTest, RefusesMalformedTextsAndKeepsTheSettings) {
  for (const char* bad : {"O7", "O", "L0", "L65", "MX", "M", "H", "C#", "C8", "T120", "O-1"}) {
    MusicSettings settings;
    // Set before the refused text, so that a text applied in part would show, as O7 would if it
    // were stored before its range check.
    settings.octave = 3;
    EXPECT_FALSE(parseMusic(bad, settings)) << bad;
    EXPECT_EQ(settings.octave, 3) << bad;
  }
}

}  // namespace
}  // namespace console
