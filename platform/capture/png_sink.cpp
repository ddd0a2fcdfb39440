// SPDX-License-Identifier: GPL-2.0-or-later
// The PNG capture, written through libpng once the picture is known.
#include "platform/capture/png_sink.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/vga/png_writer.h"

namespace platform {
namespace {

class PngSink final : public CaptureSink {
 public:
  explicit PngSink(std::string path) : path_(std::move(path)) {}

  void picture(const CapturedPicture& picture, double seconds) override {
    // Several pictures may come at the start (the page before the frame, then the frame's own);
    // the last of them is the frame's.
    if (seconds > 0) return;
    width_ = picture.width;
    height_ = picture.height;
    pixels_.assign(picture.pixels.begin(), picture.pixels.end());
  }
  void sound(std::span<const std::int16_t>) override {}

  bool finish(double, std::string& error) override {
    if (pixels_.empty()) {
      error = "no picture to write";
      return false;
    }
    std::string png;
    try {
      png = vga::encodePng(width_, height_, pixels_);
    } catch (const std::exception& failure) {
      error = failure.what();
      return false;
    }
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) error = "cannot write the picture";
    return static_cast<bool>(out);
  }

 private:
  std::string path_;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace

std::unique_ptr<CaptureSink> makePngSink(const std::string& path) {
  return std::make_unique<PngSink>(path);
}

}  // namespace platform
