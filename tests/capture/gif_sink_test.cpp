// SPDX-License-Identifier: GPL-2.0-or-later
// The GIF sink given pictures directly: the frames it writes, their delays, and what each shows.
#include "platform/capture/gif_sink.h"

#include <gif_lib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vga/text_renderer.h"
#include "tests/capture/gif_player.h"
#include "tests/support/temp_folder.h"

namespace {

namespace vga = platform::vga;

constexpr int kWidth = 8;
constexpr int kHeight = 4;

// A picture of colour `background` with colour `spot` at (x, y); 0xFF000000 | RGB.
std::vector<std::uint32_t> picture(int background, int spot, int x = 2, int y = 1) {
  // The spot is one pixel, so two pictures with the same background and place but another spot
  // differ in just that pixel.
  std::vector<std::uint32_t> pixels(kWidth * kHeight, 0xFF000000u | vga::kPalette[background]);
  pixels[static_cast<std::size_t>(y) * kWidth + x] = 0xFF000000u | vga::kPalette[spot];
  return pixels;
}

TEST(GifSink, FramesHoldTheirTimeAndWhatTheyShow) {
  struct Given {
    std::vector<std::uint32_t> pixels;
    // When the picture starts; it holds until the next one's start, or until the end for the last.
    double seconds;
  };
  struct Case {
    const char* what;
    std::vector<Given> pictures;
    double end;
    std::vector<int> delays;  // of the frames written
    // A picture may appear twice, when its time is split over two frames, or not at all, when it
    // is dropped or merged into the one before.
    std::vector<int> shows;   // which picture each frame shows
  };
  std::vector<std::uint32_t> blend = picture(1, 14);
  blend[0] = 0xFF000000u | (vga::kPalette[1] + 0x030303u);  // nearest to colour 1 still
  // Delays are differences of rounded times. Starts of 0.501 and 0.504 both round to 50, so the
  // middle picture vanishes and the third only repeats the first: one frame of 100. A delay has 16
  // bits, so 700 s, 70000 hundredths, is written as 65535 + 4465.
  const Case cases[] = {
      {"a picture that changes nothing",
       {{picture(1, 14), 0}, {picture(1, 14), 0.5}},
       1.0,
       {100},
       {0}},
      {"a blend that takes the same colour",
       {{picture(1, 14), 0}, {blend, 0.3}, {picture(1, 12), 0.6}},
       1.0,
       {60, 40},
       {0, 2}},
      {"a picture too short to show, then the one before again",
       {{picture(1, 14), 0}, {picture(1, 12), 0.501}, {picture(1, 14), 0.504}},
       1.0,
       {100},
       {0}},
      {"changes in every pixel, and in one",
       {{picture(1, 14), 0}, {picture(4, 14, 3, 2), 0.25}, {picture(4, 2, 3, 2), 0.5}},
       0.75,
       {25, 25, 25},
       {0, 1, 2}},
      {"longer than a frame's delay holds",
       {{picture(1, 14), 0}, {picture(1, 12), 700.0}},
       700.5,
       {65535, 4465, 50},
       {0, 0, 1}},
  };
  const slivo_test::TempFolder folder("slivo-gif-sink-");
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path path = folder / "frames.gif";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto sink = platform::makeGifSink(path.string(), error);
    ASSERT_NE(sink, nullptr) << error;
    for (const Given& given : c.pictures)
      sink->picture({kWidth, kHeight, given.pixels}, given.seconds);
    ASSERT_TRUE(sink->finish(c.end, error)) << error;
    // The sink is destroyed before giflib opens the file, so nothing of the writer is still
    // holding it.
    sink.reset();

    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    std::vector<int> delays;
    for (int i = 0; i < gif->ImageCount; ++i) {
      GraphicsControlBlock control{};
      DGifSavedExtensionToGCB(gif, i, &control);
      delays.push_back(control.DelayTime);
    }
    EXPECT_EQ(delays, c.delays);
    capture_test::GifPlayer player(*gif);
    long start = 0;
    // A wrong number of delays does not stop the test above, so both lengths bound the loop.
    for (std::size_t i = 0; i < delays.size() && i < c.shows.size(); ++i) {
      const std::vector<std::uint32_t>& shown = player.at(start);
      std::vector<std::uint32_t> expected = c.pictures[static_cast<std::size_t>(c.shows[i])].pixels;
      // The player's canvas holds plain RGB, so the alpha is dropped before comparing.
      for (std::uint32_t& pixel : expected)
        pixel &= 0xFFFFFFu;
      expected[0] = expected[0] == (blend[0] & 0xFFFFFFu) ? vga::kPalette[1] : expected[0];
      EXPECT_EQ(shown, expected) << "frame " << i;
      // Steps by the delay the file holds, which is what the player uses to decide when the next
      // frame is drawn.
      start += delays[i];
    }
    DGifCloseFile(gif, &code);
    // Each case writes to the same path, so the file goes before the next begins.
    std::filesystem::remove(path);
  }
}

}  // namespace
