// SPDX-License-Identifier: GPL-2.0-or-later
// The GIF capture. One palette for the whole file: the sixteen text colours, a blend of the sharp
// scaler at the edge of a stroke taking the nearest of them (five-bit codes compress a game to
// about two thirds of what a palette of blends does); the last entry is the transparent one that
// leaves a pixel as the frame before showed it.
#include "platform/capture/gif_sink.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/vga/text_renderer.h"

namespace platform {
namespace {

constexpr int kTransparent = 31;
constexpr int kLongestDelay = 65535;  // hundredths: what a frame's delay field holds

struct Palette {
  std::vector<std::uint32_t> colours;  // 0xRRGGBB
  Palette() {
    for (std::uint32_t rgb : vga::kPalette)
      colours.push_back(rgb);
    while (colours.size() < 32)
      colours.push_back(0);
  }
  int nearest(std::uint32_t rgb) const {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < kTransparent; ++i) {
      const std::uint32_t c = colours[static_cast<std::size_t>(i)];
      const long dr = static_cast<long>((rgb >> 16) & 255) - static_cast<long>((c >> 16) & 255);
      const long dg = static_cast<long>((rgb >> 8) & 255) - static_cast<long>((c >> 8) & 255);
      const long db = static_cast<long>(rgb & 255) - static_cast<long>(c & 255);
      const long distance = dr * dr + dg * dg + db * db;
      if (bestDistance < 0 || distance < bestDistance) {
        best = i;
        bestDistance = distance;
      }
    }
    return best;
  }
};

class GifSink final : public CaptureSink {
 public:
  explicit GifSink(GifFileType* file) : file_(file) {}
  ~GifSink() override {
    if (file_ != nullptr) EGifCloseFile(file_, nullptr);
  }

  void picture(const CapturedPicture& picture, double seconds) override {
    if (failed_) return;
    if (!opened_ && !open(picture.width, picture.height)) return;
    const long hundredths = std::lround(seconds * 100.0);
    // Each frame lasts from its start to the next one's, both rounded, so that the delays add up
    // to the true time; one that rounds to nothing is left out.
    if (pending_ && hundredths > pendingStart_) writePending(hundredths - pendingStart_);
    // Only the rows that differ from the last picture are looked up again.
    if (pendingPixels_.size() != picture.pixels.size()) {
      pendingPixels_.assign(picture.pixels.size(), 0);
      last_.assign(picture.pixels.size(), 0);
      changed_.assign(static_cast<std::size_t>(height_), true);
    }
    const std::size_t width = static_cast<std::size_t>(width_);
    for (int y = 0; y < height_; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * width;
      const std::uint32_t* row = picture.pixels.data() + at;
      if (!changed_[static_cast<std::size_t>(y)] && std::equal(row, row + width, &last_[at]))
        continue;
      std::copy(row, row + width, &last_[at]);
      for (std::size_t x = 0; x < width; ++x)
        pendingPixels_[at + x] = indexOf(row[x] & 0xFFFFFFu);
      rowsTouched_[static_cast<std::size_t>(y)] = true;
    }
    std::fill(changed_.begin(), changed_.end(), false);
    pending_ = true;
    pendingStart_ = hundredths;
  }
  void sound(std::span<const std::int16_t>) override {}

  bool finish(double seconds, std::string& error) override {
    const long hundredths = std::lround(seconds * 100.0);
    if (!failed_ && pending_) writePending(std::max(1L, hundredths - pendingStart_));
    int code = 0;
    if (EGifCloseFile(file_, &code) != GIF_OK && !failed_) {
      failed_ = true;
      error_ = code;
    }
    file_ = nullptr;
    if (failed_) error = GifErrorString(error_) != nullptr ? GifErrorString(error_) : "GIF error";
    return !failed_;
  }

 private:
  bool open(int width, int height) {
    opened_ = true;
    width_ = width;
    height_ = height;
    rowsTouched_.assign(static_cast<std::size_t>(height), true);
    std::vector<GifColorType> entries;
    for (std::uint32_t rgb : palette_.colours) {
      entries.push_back({static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                         static_cast<GifByteType>(rgb)});
    }
    ColorMapObject* map = GifMakeMapObject(32, entries.data());
    const bool ok = map != nullptr && EGifPutScreenDesc(file_, width, height, 5, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // Play on a loop, as an animation on a page is expected to.
    static const GifByteType kLoop[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kForever[] = {1, 0, 0};
    if (!ok || EGifPutExtensionLeader(file_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(file_, sizeof kLoop, kLoop) != GIF_OK ||
        EGifPutExtensionBlock(file_, sizeof kForever, kForever) != GIF_OK ||
        EGifPutExtensionTrailer(file_) != GIF_OK) {
      fail();
      return false;
    }
    return true;
  }

  GifByteType indexOf(std::uint32_t rgb) {
    if (rgb == lastRgb_) return lastIndex_;  // most pixels repeat the one before
    auto [at, added] = cache_.try_emplace(rgb, 0);
    if (added) at->second = static_cast<GifByteType>(palette_.nearest(rgb));
    lastRgb_ = rgb;
    lastIndex_ = at->second;
    return lastIndex_;
  }

  void writePending(long delay) {
    // Only the rectangle where the picture differs from what the file shows so far, and within it
    // the unchanged pixels transparent, which compress to almost nothing.
    int left = width_, top = height_, right = -1, bottom = -1;
    if (shown_.empty()) {
      left = top = 0;
      right = width_ - 1;
      bottom = height_ - 1;
    } else {
      for (int y = 0; y < height_; ++y) {
        if (!rowsTouched_[static_cast<std::size_t>(y)]) continue;
        const GifByteType* now = &pendingPixels_[static_cast<std::size_t>(y) * width_];
        const GifByteType* was = &shown_[static_cast<std::size_t>(y) * width_];
        if (std::equal(now, now + width_, was)) continue;
        top = std::min(top, y);
        bottom = y;
        int x = 0;
        while (now[x] == was[x])
          ++x;
        int last = width_ - 1;
        while (now[last] == was[last])
          --last;
        left = std::min(left, x);
        right = std::max(right, last);
      }
    }
    const bool nothing = right < 0;
    if (nothing) left = top = right = bottom = 0;  // one transparent pixel holds the time
    for (bool first = true; delay > 0 || first; first = false) {
      const long part = std::min<long>(delay, kLongestDelay);
      delay -= part;
      const GifByteType control[] = {
          static_cast<GifByteType>(1 << 2 | 1),  // keep this frame under the next; transparency
          static_cast<GifByteType>(part & 255),
          static_cast<GifByteType>(part >> 8),
          kTransparent,
      };
      if (EGifPutExtension(file_, GRAPHICS_EXT_FUNC_CODE, sizeof control, control) != GIF_OK)
        return fail();
      if (!first || nothing) {
        if (EGifPutImageDesc(file_, 0, 0, 1, 1, false, nullptr) != GIF_OK) return fail();
        GifByteType clear = kTransparent;
        if (EGifPutLine(file_, &clear, 1) != GIF_OK) return fail();
        continue;
      }
      const int width = right - left + 1;
      if (EGifPutImageDesc(file_, left, top, width, bottom - top + 1, false, nullptr) != GIF_OK)
        return fail();
      row_.resize(static_cast<std::size_t>(width));
      for (int y = top; y <= bottom; ++y) {
        const std::size_t at =
            static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(left);
        for (int x = 0; x < width; ++x) {
          const GifByteType now = pendingPixels_[at + static_cast<std::size_t>(x)];
          row_[static_cast<std::size_t>(x)] =
              !shown_.empty() && shown_[at + static_cast<std::size_t>(x)] == now ? kTransparent
                                                                                 : now;
        }
        if (EGifPutLine(file_, row_.data(), width) != GIF_OK) return fail();
      }
    }
    if (shown_.empty()) {
      shown_ = pendingPixels_;
    } else if (!nothing) {
      for (int y = top; y <= bottom; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * width_;
        std::copy(&pendingPixels_[at + static_cast<std::size_t>(left)],
                  &pendingPixels_[at + static_cast<std::size_t>(right)] + 1,
                  &shown_[at + static_cast<std::size_t>(left)]);
      }
    }
    std::fill(rowsTouched_.begin(), rowsTouched_.end(), false);
    pending_ = false;
  }

  void fail() {
    if (!failed_) error_ = file_->Error;
    failed_ = true;
  }

  GifFileType* file_;
  Palette palette_;
  std::unordered_map<std::uint32_t, GifByteType> cache_;
  std::uint32_t lastRgb_ = 0;
  GifByteType lastIndex_ = 0;  // black, index 0
  bool opened_ = false;
  bool failed_ = false;
  int error_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::vector<GifByteType> shown_;  // the picture as the file shows it so far
  std::vector<GifByteType> pendingPixels_, row_;
  std::vector<std::uint32_t> last_;  // the last picture given
  std::vector<bool> changed_;        // rows to take whatever they hold (the first picture)
  std::vector<bool> rowsTouched_;    // rows that may differ from shown_
  bool pending_ = false;
  long pendingStart_ = 0;
};

}  // namespace

std::unique_ptr<CaptureSink> makeGifSink(const std::string& path, std::string& error) {
  int code = 0;
  GifFileType* file = EGifOpenFileName(path.c_str(), false, &code);
  if (file == nullptr) {
    error = GifErrorString(code) != nullptr ? GifErrorString(code) : "cannot create";
    return nullptr;
  }
  EGifSetGifVersion(file, true);
  return std::make_unique<GifSink>(file);
}

}  // namespace platform
