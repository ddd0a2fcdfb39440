// SPDX-License-Identifier: GPL-2.0-or-later
// The GIF capture. One palette for the whole file: the sixteen text colours, a blend of the sharp
// scaler at the edge of a stroke taking the nearest of them, so that LZW starts at 4-bit codes.
// Each frame is the rectangle where the picture differs from what the file shows so far, drawn
// over it ("do not dispose"). Inside it, a pixel that stays as it was may be written transparent
// or in its own colour: the one preferred keeps the runs of equal codes along the row longest, and
// the coder (gif_lzw.h) takes the other where that continues a longer string. The transparent
// index of a frame is a colour none of its new pixels has (a frame's changes use few of the
// sixteen). A picture that changes nothing adds its time to the frame before. giflib writes the
// file's header, the frames' controls and its end; the images go through the coder.
#include "platform/capture/gif_sink.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/capture/gif_lzw.h"
#include "platform/vga/text_renderer.h"

namespace platform {
namespace {

constexpr int kColours = 16;
constexpr int kNoTransparent = -1;
constexpr long kLongestDelay = 65535;  // hundredths: what a frame's delay field holds

int nearestColour(std::uint32_t rgb) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < kColours; ++i) {
    const std::uint32_t c = vga::kPalette[static_cast<std::size_t>(i)];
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

class GifSink final : public CaptureSink {
 public:
  explicit GifSink(std::FILE* out) : out_(out) {}
  ~GifSink() override {
    if (file_ != nullptr) EGifCloseFile(file_, nullptr);
    if (out_ != nullptr) std::fclose(out_);
  }
  GifSink(const GifSink&) = delete;
  GifSink& operator=(const GifSink&) = delete;

  bool start(std::string& error) {
    int code = 0;
    file_ = EGifOpen(this, &GifSink::output, &code);
    if (file_ == nullptr) {
      error = GifErrorString(code) != nullptr ? GifErrorString(code) : "GIF error";
      return false;
    }
    EGifSetGifVersion(file_, true);
    return true;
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
    if (EGifCloseFile(file_, &code) != GIF_OK && !failed_) fail(GifErrorString(code));
    file_ = nullptr;
    flush(buffer_.size());
    if (std::fclose(out_) != 0 && !failed_) fail(std::strerror(errno));
    out_ = nullptr;
    if (failed_) error = error_;
    return !failed_;
  }

 private:
  // giflib's output: kept in memory from the start of the last frame on, so that a picture that
  // changes nothing can still lengthen that frame's delay.
  static int output(GifFileType* file, const GifByteType* bytes, int size) {
    auto* sink = static_cast<GifSink*>(file->UserData);
    sink->buffer_.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    return size;
  }

  // Writes the first `size` bytes of the buffer to the file.
  void flush(std::size_t size) {
    if (size > 0 && std::fwrite(buffer_.data(), 1, size, out_) != size && !failed_)
      fail(std::strerror(errno));
    buffer_.erase(0, size);
    lastDelayAt_ =
        lastDelayAt_ != kNoDelay && lastDelayAt_ >= size ? lastDelayAt_ - size : kNoDelay;
  }

  bool open(int width, int height) {
    opened_ = true;
    width_ = width;
    height_ = height;
    rowsTouched_.assign(static_cast<std::size_t>(height), true);
    std::vector<GifColorType> entries;
    for (std::uint32_t rgb : vga::kPalette) {
      entries.push_back({static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                         static_cast<GifByteType>(rgb)});
    }
    ColorMapObject* map = GifMakeMapObject(kColours, entries.data());
    const bool ok = map != nullptr && EGifPutScreenDesc(file_, width, height, 4, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // Play on a loop, as an animation on a page is expected to.
    static const GifByteType kLoop[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kForever[] = {1, 0, 0};
    if (!ok || EGifPutExtensionLeader(file_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(file_, sizeof kLoop, kLoop) != GIF_OK ||
        EGifPutExtensionBlock(file_, sizeof kForever, kForever) != GIF_OK ||
        EGifPutExtensionTrailer(file_) != GIF_OK) {
      failGif();
      return false;
    }
    return true;
  }

  GifByteType indexOf(std::uint32_t rgb) {
    if (rgb == lastRgb_) return lastIndex_;  // most pixels repeat the one before
    auto [at, added] = cache_.try_emplace(rgb, 0);
    if (added) at->second = static_cast<GifByteType>(nearestColour(rgb));
    lastRgb_ = rgb;
    lastIndex_ = at->second;
    return lastIndex_;
  }

  // The frame's graphic control: kept under the next frame, `delay` hundredths, the transparent
  // index if any. Where its delay is, when it is the last frame's.
  bool putControl(long delay, int transparent, bool last) {
    const GifByteType control[] = {
        static_cast<GifByteType>(1 << 2 | (transparent != kNoTransparent ? 1 : 0)),
        static_cast<GifByteType>(delay & 255),
        static_cast<GifByteType>(delay >> 8),
        static_cast<GifByteType>(transparent != kNoTransparent ? transparent : 0),
    };
    // What is before this frame is final; the extension's delay is 4 bytes in (introducer,
    // label, size, flags).
    flush(buffer_.size());
    if (EGifPutExtension(file_, GRAPHICS_EXT_FUNC_CODE, sizeof control, control) != GIF_OK) {
      failGif();
      return false;
    }
    lastDelayAt_ = last ? 4 : kNoDelay;
    lastDelay_ = delay;
    return true;
  }

  // A frame of one transparent pixel: time with nothing drawn.
  bool putPause(long delay, bool last) {
    if (!putControl(delay, 0, last)) return false;
    const GifByteType clear = 0;
    putImage(0, 0, 1, 1, std::span(&clear, 1), std::span(&clear, 1));
    return true;
  }

  // An image of the frame: its descriptor, then the pixels through the coder (see LzwCoder).
  void putImage(int left,
                int top,
                int width,
                int height,
                std::span<const GifByteType> preferred,
                std::span<const GifByteType> others) {
    const int fields[] = {left, top, width, height};
    buffer_.push_back(',');  // an image's descriptor
    for (int field : fields) {
      buffer_.push_back(static_cast<char>(field & 255));
      buffer_.push_back(static_cast<char>(field >> 8));
    }
    buffer_.push_back(0);  // no colour table of its own, not interlaced
    coder_.encode(preferred, others, 4, buffer_);
  }

  // Time added to the last frame, as far as its delay field holds, then pauses.
  void lengthenLast(long delay) {
    if (lastDelayAt_ != kNoDelay) {
      const long part = std::min(delay, kLongestDelay - lastDelay_);
      lastDelay_ += part;
      delay -= part;
      buffer_[lastDelayAt_] = static_cast<char>(lastDelay_ & 255);
      buffer_[lastDelayAt_ + 1] = static_cast<char>(lastDelay_ >> 8);
    }
    while (delay > 0) {
      const long part = std::min(delay, kLongestDelay);
      delay -= part;
      if (!putPause(part, true)) return;
    }
  }

  // The symbols of one row of the frame, x from left to right: a new pixel as it is; one that
  // stays either transparent or as it is, chosen so that the symbol changes as few times as it
  // can along the row (the least number of runs, by dynamic programming over the two choices),
  // starting from `before`, the symbol written last.
  void rowSymbols(const GifByteType* now,
                  const GifByteType* was,
                  int width,
                  int transparent,
                  int before,
                  GifByteType* into) {
    if (transparent == kNoTransparent) {
      std::copy(now, now + width, into);
      return;
    }
    // cost[0]: the least changes so far with this pixel as its colour; cost[1]: transparent.
    constexpr int kNever = 1 << 30;
    choice_.resize(static_cast<std::size_t>(width) * 2);
    int own = now[0] == before ? 0 : 1;
    int clear = now[0] == was[0] ? (transparent == before ? 0 : 1) : kNever;
    choice_[0] = choice_[1] = 0;
    for (int x = 1; x < width; ++x) {
      const bool keeps = now[x] == was[x];
      // From the previous pixel's two states into this pixel's two.
      const int fromOwnToOwn = own + (now[x - 1] == now[x] ? 0 : 1);
      const int fromClearToOwn = clear + (transparent == now[x] ? 0 : 1);
      const int fromOwnToClear = own + (now[x - 1] == transparent ? 0 : 1);
      const int fromClearToClear = clear;
      const bool ownFromClear = fromClearToOwn < fromOwnToOwn;
      const bool clearFromClear = fromClearToClear <= fromOwnToClear;
      const int nextOwn = ownFromClear ? fromClearToOwn : fromOwnToOwn;
      const int nextClear = keeps ? std::min(fromClearToClear, fromOwnToClear) : kNever;
      choice_[static_cast<std::size_t>(x) * 2] = ownFromClear ? 1 : 0;
      choice_[static_cast<std::size_t>(x) * 2 + 1] = clearFromClear ? 1 : 0;
      own = std::min(nextOwn, kNever);
      clear = std::min(nextClear, kNever);
    }
    int state = clear <= own ? 1 : 0;
    for (int x = width - 1; x >= 0; --x) {
      into[x] = state == 1 ? static_cast<GifByteType>(transparent) : now[x];
      state = choice_[static_cast<std::size_t>(x) * 2 + static_cast<std::size_t>(state)];
    }
  }

  void writePending(long delay) {
    // Only the rectangle where the picture differs from what the file shows so far.
    int left = width_, top = height_, right = -1, bottom = -1;
    std::uint32_t used = 0;  // the colours of the pixels that change, a bit each
    const bool first = shown_.empty();
    if (first) {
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
        for (int i = x; i <= last; ++i)
          if (now[i] != was[i]) used |= 1u << now[i];
      }
    }
    std::fill(rowsTouched_.begin(), rowsTouched_.end(), false);
    pending_ = false;
    if (!first && right < 0) return lengthenLast(delay);

    // The transparent index: a colour no new pixel has, if there is one.
    int transparent = kNoTransparent;
    if (!first) {
      for (int i = kColours - 1; i >= 0 && transparent == kNoTransparent; --i)
        if ((used & (1u << i)) == 0) transparent = i;
    }
    const long part = std::min(delay, kLongestDelay);
    if (!putControl(part, transparent, part == delay)) return;
    const int width = right - left + 1;
    const std::size_t count = static_cast<std::size_t>(width) * (bottom - top + 1);
    preferred_.resize(count);
    others_.resize(count);
    int before = -1;
    for (int y = top; y <= bottom; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(left);
      const std::size_t to = static_cast<std::size_t>(y - top) * width;
      const GifByteType* now = &pendingPixels_[at];
      GifByteType* preferred = &preferred_[to];
      GifByteType* others = &others_[to];
      if (first) {
        std::copy_n(now, width, preferred);
        std::copy_n(now, width, others);
        continue;
      }
      const GifByteType* was = &shown_[at];
      rowSymbols(now, was, width, transparent, before, preferred);
      for (int x = 0; x < width; ++x) {
        others[x] = now[x] != was[x] || transparent == kNoTransparent ? preferred[x]
                    : preferred[x] == transparent                     ? now[x]
                                                  : static_cast<GifByteType>(transparent);
      }
      before = preferred[width - 1];
      std::copy_n(now, width, &shown_[at]);
    }
    putImage(left, top, width, bottom - top + 1, preferred_, others_);
    if (first) shown_ = pendingPixels_;
    if (part < delay) lengthenLast(delay - part);
  }

  void fail(const char* why) {
    if (!failed_) error_ = why != nullptr ? why : "GIF error";
    failed_ = true;
  }
  void failGif() { fail(GifErrorString(file_->Error)); }

  static constexpr std::size_t kNoDelay = static_cast<std::size_t>(-1);

  std::FILE* out_;
  GifFileType* file_ = nullptr;
  std::string buffer_;                  // what giflib wrote since the last frame's start
  std::size_t lastDelayAt_ = kNoDelay;  // the last frame's delay field in buffer_, if it is there
  long lastDelay_ = 0;
  std::unordered_map<std::uint32_t, GifByteType> cache_;
  std::uint32_t lastRgb_ = 0;
  GifByteType lastIndex_ = 0;  // black, index 0
  bool opened_ = false;
  bool failed_ = false;
  std::string error_;
  int width_ = 0;
  int height_ = 0;
  std::vector<GifByteType> shown_;  // the picture as the file shows it so far
  std::vector<GifByteType> pendingPixels_;
  std::vector<GifByteType> preferred_, others_;  // a frame's pixels: the two codes of each
  std::vector<int> choice_;                      // rowSymbols' way back, two a pixel
  gif::LzwCoder coder_;
  std::vector<std::uint32_t> last_;  // the last picture given
  std::vector<bool> changed_;        // rows to take whatever they hold (the first picture)
  std::vector<bool> rowsTouched_;    // rows that may differ from shown_
  bool pending_ = false;
  long pendingStart_ = 0;
};

}  // namespace

std::unique_ptr<CaptureSink> makeGifSink(const std::string& path, std::string& error) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    error = std::strerror(errno);
    return nullptr;
  }
  auto sink = std::make_unique<GifSink>(out);
  if (!sink->start(error)) return nullptr;
  return sink;
}

}  // namespace platform
