// SPDX-License-Identifier: GPL-2.0-or-later
// A GIF's frames as a viewer plays them, for the tests to look at.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace capture_test {

// The frames of a GIF played as a viewer plays them: each image drawn over the last ("do not
// dispose"), its transparent pixels leaving what was there.
class GifPlayer {
 public:
  explicit GifPlayer(const GifFileType& gif)
      : gif_(gif), canvas_(static_cast<std::size_t>(gif.SWidth) * gif.SHeight, 0) {}

  // The picture shown `hundredth` hundredths of a second from the start.
  const std::vector<std::uint32_t>& at(long hundredth) {
    while (next_ < gif_.ImageCount && start_ <= hundredth)
      draw();
    return canvas_;
  }
  int framesChangingNothing() const { return changingNothing_; }
  int drawn() const { return next_; }
  long end() const { return start_; }

 private:
  void draw() {
    const SavedImage& image = gif_.SavedImages[next_];
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(const_cast<GifFileType*>(&gif_), next_, &control);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT) << next_;
    const ColorMapObject* map =
        image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif_.SColorMap;
    bool changed = false;
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
        if (index == control.TransparentColor) continue;
        const GifColorType c = map->Colors[index];
        const std::uint32_t rgb = static_cast<std::uint32_t>(c.Red) << 16 |
                                  static_cast<std::uint32_t>(c.Green) << 8 | c.Blue;
        std::uint32_t& shown =
            canvas_[static_cast<std::size_t>(y + d.Top) * gif_.SWidth + x + d.Left];
        changed = changed || shown != rgb;
        shown = rgb;
      }
    }
    if (!changed && next_ > 0) ++changingNothing_;
    start_ += control.DelayTime;
    ++next_;
  }

  const GifFileType& gif_;
  std::vector<std::uint32_t> canvas_;
  int next_ = 0;
  long start_ = 0;  // of the next frame, in hundredths
  int changingNothing_ = 0;
};

}  // namespace capture_test
