// SPDX-License-Identifier: GPL-2.0-or-later
// The GIF coder's images, read back by giflib: every pixel is one of the two codes it was given,
// through tables that fill and are cleared, and strings that are the entry just made.
#include "platform/capture/gif_lzw.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Memory {
  std::string bytes;
  std::size_t at = 0;
};

int readMemory(GifFileType* file, GifByteType* into, int size) {
  auto* memory = static_cast<Memory*>(file->UserData);
  const std::size_t n = std::min(static_cast<std::size_t>(size), memory->bytes.size() - memory->at);
  std::memcpy(into, memory->bytes.data() + memory->at, n);
  memory->at += n;
  return static_cast<int>(n);
}

void putWord(std::string& out, int value) {
  out.push_back(static_cast<char>(value & 255));
  out.push_back(static_cast<char>(value >> 8));
}

// A GIF of one width x height image whose data the coder writes; its pixels as giflib reads them.
std::vector<std::uint8_t> roundTrip(const std::vector<std::uint8_t>& preferred,
                                    const std::vector<std::uint8_t>& others,
                                    int width,
                                    int height,
                                    int minCodeSize) {
  std::string gif = "GIF89a";
  putWord(gif, width);
  putWord(gif, height);
  gif.push_back(static_cast<char>(0x80 | (minCodeSize - 1)));  // a global table of 2^size
  gif.push_back(0);
  gif.push_back(0);
  gif.append(static_cast<std::size_t>(3) << minCodeSize, '\0');
  gif.push_back(',');
  putWord(gif, 0);
  putWord(gif, 0);
  putWord(gif, width);
  putWord(gif, height);
  gif.push_back(0);
  platform::gif::LzwCoder coder;
  coder.encode(preferred, others, minCodeSize, gif);
  gif.push_back(';');
  Memory memory{gif};
  int error = 0;
  GifFileType* file = DGifOpen(&memory, readMemory, &error);
  EXPECT_NE(file, nullptr) << error;
  if (file == nullptr) return {};
  std::vector<std::uint8_t> pixels;
  if (DGifSlurp(file) == GIF_OK && file->ImageCount == 1) {
    const GifByteType* raster = file->SavedImages[0].RasterBits;
    pixels.assign(raster, raster + static_cast<std::size_t>(width) * height);
  } else {
    ADD_FAILURE() << "giflib: " << GifErrorString(file->Error);
  }
  DGifCloseFile(file, &error);
  // Nothing after the image's end but the trailer.
  EXPECT_EQ(memory.at, memory.bytes.size());
  return pixels;
}

TEST(GifLzw, EveryPixelIsOneOfItsTwoCodes) {
  struct Case {
    const char* what;
    int width, height;
    int minCodeSize;
    int colours;      // drawn from 0 to colours - 1
    int runLength;    // the mean run of one colour
    int choiceEvery;  // one pixel in this many may also be the other code (0: none)
  };
  const Case cases[] = {
      {"one pixel", 1, 1, 4, 16, 1, 0},
      {"a single run", 300, 1, 4, 1, 1000, 0},
      {"random, the table filled and cleared many times", 400, 300, 4, 16, 1, 0},
      {"runs, as a picture", 960, 200, 4, 16, 40, 0},
      {"runs with choices", 960, 200, 4, 16, 40, 2},
      {"every pixel a choice", 500, 100, 4, 16, 3, 1},
      {"two colours, the smallest codes", 200, 200, 2, 4, 5, 3},
      {"eight-bit codes", 300, 300, 8, 256, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(7);
    const std::size_t count = static_cast<std::size_t>(c.width) * c.height;
    std::vector<std::uint8_t> preferred(count), others(count);
    std::uint8_t colour = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (random() % static_cast<unsigned>(c.runLength) == 0)
        colour = static_cast<std::uint8_t>(random() % static_cast<unsigned>(c.colours));
      preferred[i] = colour;
      const bool choice = c.choiceEvery > 0 && random() % static_cast<unsigned>(c.choiceEvery) == 0;
      others[i] =
          choice ? static_cast<std::uint8_t>(random() % static_cast<unsigned>(c.colours)) : colour;
    }
    const std::vector<std::uint8_t> read =
        roundTrip(preferred, others, c.width, c.height, c.minCodeSize);
    ASSERT_EQ(read.size(), count);
    std::size_t wrong = 0, tookOther = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (read[i] != preferred[i] && read[i] != others[i]) ++wrong;
      if (read[i] != preferred[i] && read[i] == others[i]) ++tookOther;
    }
    EXPECT_EQ(wrong, 0u);
    // A pixel with no choice is its one code; with choices, some are taken.
    if (c.choiceEvery == 0) {
      EXPECT_EQ(tookOther, 0u);
    } else {
      EXPECT_GT(tookOther, 0u);
    }
  }
}

}  // namespace
