// SPDX-License-Identifier: GPL-2.0-or-later
// The WAV capture, streamed to the file as the sound comes.
#include "platform/capture/wav_sink.h"

#include <sndfile.h>

namespace platform {
namespace {

// Samples go straight to libsndfile as they arrive; pictures are dropped. After a short write,
// failed_ makes sound() ignore later samples and finish() return false. finish() closes the file
// and so comes last; without it, the destructor closes the file.
class WavSink final : public CaptureSink {
 public:
  explicit WavSink(SNDFILE* file) : file_(file) {}
  ~WavSink() override {
    if (file_ != nullptr) sf_close(file_);
  }

  void picture(const CapturedPicture&, double) override {}
  void sound(std::span<const std::int16_t> samples) override {
    if (failed_) return;
    const auto count = static_cast<sf_count_t>(samples.size());
    if (sf_write_short(file_, samples.data(), count) != count) failed_ = true;
  }
  bool finish(double, std::string& error) override {
    // The message is read before sf_close, which frees the handle; file_ is then nulled so the
    // destructor does not close it twice.
    if (failed_) error = sf_strerror(file_);
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (!failed_ && closed != 0) {
      error = sf_error_number(closed);
      failed_ = true;
    }
    return !failed_;
  }

 private:
  SNDFILE* file_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<CaptureSink> makeWavSink(const std::string& path, std::string& error) {
  SF_INFO info{};
  info.samplerate = kCaptureSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    // A failed open leaves no handle to ask, so null fetches the library's own last error.
    error = sf_strerror(nullptr);
    return nullptr;
  }
  return std::make_unique<WavSink>(file);
}

}  // namespace platform
