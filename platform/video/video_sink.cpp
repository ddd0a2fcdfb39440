// SPDX-License-Identifier: GPL-2.0-or-later
// Encoding a capture: the pictures arrive only when they change, so the last one is held and
// written again at every tick of a constant frame rate until the next one; the sound is cut into
// the audio encoder's frames as it arrives. Both go into the container through its interleaver.
#include "platform/video/video_sink.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/rational.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/shared/quoted_text.h"

namespace platform::video {
namespace {

// How far apart a picture's time and a frame's tick may be and still count as the same instant:
// far below a sample, far above a double's rounding.
constexpr double kSameInstant = 1e-7;

struct Codecs {
  const char* container;
  const char* videoEncoder;
  const char* videoName;
  const char* audioEncoder;
  const char* audioName;
  int audioBitRate;
};

Codecs codecsOf(VideoKind kind) {
  if (kind == VideoKind::kMp4) return {"mp4", "libx264", "H.264", "aac", "AAC", 96000};
  return {"webm", "libvpx-vp9", "VP9", "libopus", "Opus", 64000};
}

std::string averror(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

class FfmpegSink final : public CaptureSink {
 public:
  FfmpegSink(std::string path, int width, int height)
      : path_(std::move(path)), width_(width), height_(height) {}

  ~FfmpegSink() override { close(); }
  FfmpegSink(const FfmpegSink&) = delete;
  FfmpegSink& operator=(const FfmpegSink&) = delete;

  bool open(VideoKind kind, double framesPerSecond, std::string& error);

  void picture(const CapturedPicture& picture, double seconds) override;
  void sound(std::span<const std::int16_t> samples) override;
  bool finish(double seconds, std::string& error) override;

 private:
  bool openVideo(const Codecs& codecs, double framesPerSecond, std::string& error);
  bool openAudio(const Codecs& codecs, std::string& error);
  // The tick of frame n, in seconds.
  double tick(std::int64_t n) const {
    return static_cast<double>(n) * video_->time_base.num / video_->time_base.den;
  }
  // Writes the held picture at every tick before `seconds`.
  void framesUntil(double seconds);
  void encodeSamples(int count);
  // Sends a frame (null: the end) to an encoder and writes what comes out.
  void encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
  void fail(const std::string& what, int code) {
    if (failure_.empty()) failure_ = quoted(path_) + ": " + what + ": " + averror(code);
  }
  void close();

 public:
  // Closes and removes a file that open() started and could not finish.
  void discard() {
    close();
    if (created_) std::remove(path_.c_str());
  }

 private:
  std::string path_;
  int width_;
  int height_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  AVFrame* held_ = nullptr;  // the picture shown now, converted once for every frame it fills
  AVFrame* samples_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  bool holding_ = false;
  bool created_ = false;
  std::int64_t nextFrame_ = 0;
  std::vector<std::int16_t> pending_;  // sound not yet a whole encoder frame
  std::int64_t samplesIn_ = 0;         // all the sound received
  std::int64_t samplesOut_ = 0;        // all the sound sent to the encoder: the next pts
  std::string failure_;                // the first thing that went wrong, for finish to report
};

bool FfmpegSink::open(VideoKind kind, double framesPerSecond, std::string& error) {
  const Codecs codecs = codecsOf(kind);
  int status = avformat_alloc_output_context2(&format_, nullptr, codecs.container, nullptr);
  if (status < 0 || format_ == nullptr) {
    error = std::string("this FFmpeg cannot write ") + codecs.container + " files";
    return false;
  }
  if (!openVideo(codecs, framesPerSecond, error) || !openAudio(codecs, error)) return false;
  packet_ = av_packet_alloc();
  if (packet_ == nullptr) {
    error = "out of memory";
    return false;
  }
  // Through the file protocol by name, so that no file name is ever taken for another protocol
  // ("http:...", "pipe:...").
  const std::string url = "file:" + path_;
  // The MP4 muxer opens the file again by this name to move its index to the front.
  av_freep(&format_->url);
  format_->url = av_strdup(url.c_str());
  status = format_->url != nullptr ? avio_open(&format_->pb, url.c_str(), AVIO_FLAG_WRITE)
                                   : AVERROR(ENOMEM);
  if (status < 0) {
    error = quoted(path_) + ": " + averror(status);
    return false;
  }
  created_ = true;
  AVDictionary* options = nullptr;
  // The index in front, so that a browser plays the file before it has all of it.
  if (kind == VideoKind::kMp4) av_dict_set(&options, "movflags", "+faststart", 0);
  status = avformat_write_header(format_, &options);
  av_dict_free(&options);
  if (status < 0) {
    error = quoted(path_) + ": " + averror(status);
    return false;
  }
  return true;
}

bool FfmpegSink::openVideo(const Codecs& codecs, double framesPerSecond, std::string& error) {
  const AVCodec* encoder = avcodec_find_encoder_by_name(codecs.videoEncoder);
  if (encoder == nullptr) {
    error = std::string("this FFmpeg has no ") + codecs.videoName + " encoder (" +
            codecs.videoEncoder + ")";
    return false;
  }
  video_ = avcodec_alloc_context3(encoder);
  videoStream_ = avformat_new_stream(format_, nullptr);
  held_ = av_frame_alloc();
  if (video_ == nullptr || videoStream_ == nullptr || held_ == nullptr) {
    error = "out of memory";
    return false;
  }
  // The tick as an exact fraction of a second, so that frame n's time is n of them.
  const AVRational rate = av_d2q(framesPerSecond, 100000);
  video_->time_base = av_inv_q(rate);
  video_->framerate = rate;
  video_->width = width_;
  video_->height = height_;
  video_->pix_fmt = AV_PIX_FMT_YUV420P;
  video_->sample_aspect_ratio = AVRational{1, 1};
  // The coefficients the converter below uses, said in the file so that players undo them.
  video_->color_range = AVCOL_RANGE_MPEG;
  video_->colorspace = AVCOL_SPC_SMPTE170M;
  video_->color_primaries = AVCOL_PRI_SMPTE170M;
  video_->color_trc = AVCOL_TRC_SMPTE170M;
  // A key frame every ten seconds or so: a screen that hardly changes costs next to nothing in
  // between, and a seek lands within a few seconds.
  video_->gop_size = std::max(1, static_cast<int>(std::lround(framesPerSecond * 10)));
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // A few threads: more add memory for frames in flight and little speed at this size.
  video_->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  AVDictionary* options = nullptr;
  if (codecs.videoEncoder == std::string("libx264")) {
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set(&options, "crf", "20", 0);
  } else {
    // Constant quality at the encoder's quickest: five times faster than its "good" setting at
    // 960x720 (bench/video), and text on flat colours loses little by it.
    av_dict_set(&options, "deadline", "realtime", 0);
    av_dict_set(&options, "cpu-used", "8", 0);
    av_dict_set(&options, "crf", "30", 0);
    av_dict_set(&options, "b", "0", 0);
    av_dict_set(&options, "row-mt", "1", 0);
  }
  const int status = avcodec_open2(video_, encoder, &options);
  av_dict_free(&options);
  if (status < 0) {
    error = std::string("the ") + codecs.videoName + " encoder refused " + std::to_string(width_) +
            "x" + std::to_string(height_) + ": " + averror(status);
    return false;
  }
  avcodec_parameters_from_context(videoStream_->codecpar, video_);
  videoStream_->time_base = video_->time_base;
  videoStream_->avg_frame_rate = rate;
  held_->format = video_->pix_fmt;
  held_->width = width_;
  held_->height = height_;
  if (av_frame_get_buffer(held_, 0) < 0) {
    error = "out of memory";
    return false;
  }
  return true;
}

bool FfmpegSink::openAudio(const Codecs& codecs, std::string& error) {
  const AVCodec* encoder = avcodec_find_encoder_by_name(codecs.audioEncoder);
  if (encoder == nullptr) {
    error = std::string("this FFmpeg has no ") + codecs.audioName + " encoder (" +
            codecs.audioEncoder + ")";
    return false;
  }
  // The capture's samples as they are if the encoder takes them, else as floats; mono, so
  // planar and interleaved are the same.
  AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
  for (const AVSampleFormat wanted :
       {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP}) {
    for (const AVSampleFormat* f = encoder->sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE;
         ++f) {
      if (*f == wanted && sampleFormat == AV_SAMPLE_FMT_NONE) sampleFormat = wanted;
    }
  }
  if (sampleFormat == AV_SAMPLE_FMT_NONE) {
    error = std::string("the ") + codecs.audioName + " encoder takes no usable sample format";
    return false;
  }
  audio_ = avcodec_alloc_context3(encoder);
  audioStream_ = avformat_new_stream(format_, nullptr);
  samples_ = av_frame_alloc();
  if (audio_ == nullptr || audioStream_ == nullptr || samples_ == nullptr) {
    error = "out of memory";
    return false;
  }
  audio_->sample_fmt = sampleFormat;
  audio_->sample_rate = kCaptureSampleRate;
  audio_->time_base = AVRational{1, kCaptureSampleRate};
  audio_->bit_rate = codecs.audioBitRate;
  av_channel_layout_default(&audio_->ch_layout, 1);
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int status = avcodec_open2(audio_, encoder, nullptr);
  if (status < 0) {
    error =
        std::string("the ") + codecs.audioName + " encoder refused 48 kHz mono: " + averror(status);
    return false;
  }
  avcodec_parameters_from_context(audioStream_->codecpar, audio_);
  audioStream_->time_base = audio_->time_base;
  samples_->format = audio_->sample_fmt;
  samples_->sample_rate = audio_->sample_rate;
  av_channel_layout_copy(&samples_->ch_layout, &audio_->ch_layout);
  // An encoder that takes any length gets the usual 20 ms.
  samples_->nb_samples = audio_->frame_size > 0 ? audio_->frame_size : kCaptureSampleRate / 50;
  if (av_frame_get_buffer(samples_, 0) < 0) {
    error = "out of memory";
    return false;
  }
  return true;
}

void FfmpegSink::picture(const CapturedPicture& picture, double seconds) {
  if (!failure_.empty()) return;
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() !=
          static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
    failure_ = quoted(path_) + ": a picture's pixels do not match its size";
    return;
  }
  // The frames before this picture show the one before it; a first picture late fills them too.
  if (holding_) framesUntil(seconds);
  // The encoder may still hold the frame it was given last: write into a buffer of our own.
  int status = av_frame_make_writable(held_);
  if (status < 0) return fail("cannot convert a picture", status);
  // A picture of another size is scaled to the video's, by nearest pixel, keeping cells sharp.
  scaler_ = sws_getCachedContext(scaler_, picture.width, picture.height, AV_PIX_FMT_RGB32, width_,
                                 height_, video_->pix_fmt, SWS_POINT | SWS_ACCURATE_RND, nullptr,
                                 nullptr, nullptr);
  if (scaler_ == nullptr) return fail("cannot convert a picture", AVERROR(EINVAL));
  const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
  sws_setColorspaceDetails(scaler_, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
  const auto* source = reinterpret_cast<const std::uint8_t*>(picture.pixels.data());
  const int sourceStride = picture.width * 4;
  status =
      sws_scale(scaler_, &source, &sourceStride, 0, picture.height, held_->data, held_->linesize);
  if (status < 0) return fail("cannot convert a picture", status);
  holding_ = true;
}

void FfmpegSink::framesUntil(double seconds) {
  while (failure_.empty() && tick(nextFrame_) < seconds - kSameInstant) {
    held_->pts = nextFrame_++;
    encode(video_, videoStream_, held_);
  }
}

void FfmpegSink::sound(std::span<const std::int16_t> samples) {
  if (!failure_.empty()) return;
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  samplesIn_ += static_cast<std::int64_t>(samples.size());
  while (failure_.empty() && pending_.size() >= static_cast<std::size_t>(samples_->nb_samples))
    encodeSamples(samples_->nb_samples);
}

void FfmpegSink::encodeSamples(int count) {
  int status = av_frame_make_writable(samples_);
  if (status < 0) return fail("cannot encode the sound", status);
  const bool floats =
      samples_->format == AV_SAMPLE_FMT_FLT || samples_->format == AV_SAMPLE_FMT_FLTP;
  if (floats) {
    auto* out = reinterpret_cast<float*>(samples_->data[0]);
    for (int i = 0; i < count; ++i)
      out[i] = static_cast<float>(pending_[static_cast<std::size_t>(i)]) / 32768.0f;
  } else {
    std::copy_n(pending_.begin(), count, reinterpret_cast<std::int16_t*>(samples_->data[0]));
  }
  pending_.erase(pending_.begin(), pending_.begin() + count);
  const int whole = samples_->nb_samples;
  samples_->nb_samples = count;  // only the last frame is short; the encoder pads it
  samples_->pts = samplesOut_;
  samplesOut_ += count;
  encode(audio_, audioStream_, samples_);
  samples_->nb_samples = whole;
}

void FfmpegSink::encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  int status = avcodec_send_frame(codec, frame);
  if (status < 0) return fail("cannot encode", status);
  while ((status = avcodec_receive_packet(codec, packet_)) >= 0) {
    av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    status = av_interleaved_write_frame(format_, packet_);
    if (status < 0) return fail("cannot be written", status);
  }
  if (status != AVERROR(EAGAIN) && status != AVERROR_EOF) fail("cannot encode", status);
}

bool FfmpegSink::finish(double seconds, std::string& error) {
  if (failure_.empty()) {
    if (holding_) framesUntil(seconds);
    // The sound is made to last exactly the span: silence added or the excess cut, whichever the
    // capture needs.
    const std::int64_t wanted = std::llround(std::max(0.0, seconds) * kCaptureSampleRate);
    if (samplesIn_ < wanted) {
      pending_.insert(pending_.end(), static_cast<std::size_t>(wanted - samplesIn_), 0);
    } else if (samplesIn_ > wanted) {
      const auto excess = static_cast<std::size_t>(samplesIn_ - wanted);
      pending_.resize(pending_.size() - std::min(excess, pending_.size()));
    }
    samplesIn_ = wanted;
    while (failure_.empty() && pending_.size() >= static_cast<std::size_t>(samples_->nb_samples))
      encodeSamples(samples_->nb_samples);
    if (failure_.empty() && !pending_.empty()) encodeSamples(static_cast<int>(pending_.size()));
  }
  if (failure_.empty()) encode(video_, videoStream_, nullptr);
  if (failure_.empty()) encode(audio_, audioStream_, nullptr);
  if (failure_.empty()) {
    const int status = av_write_trailer(format_);
    if (status < 0) fail("cannot be written", status);
  }
  if (failure_.empty() && format_->pb != nullptr) {
    const int status = avio_closep(&format_->pb);
    if (status < 0) fail("cannot be written", status);
  }
  close();
  if (failure_.empty()) return true;
  error = failure_;
  return false;
}

void FfmpegSink::close() {
  if (format_ != nullptr && format_->pb != nullptr) avio_closep(&format_->pb);
  avformat_free_context(format_);
  format_ = nullptr;
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  av_frame_free(&held_);
  av_frame_free(&samples_);
  av_packet_free(&packet_);
  sws_freeContext(scaler_);
  scaler_ = nullptr;
}

}  // namespace

std::unique_ptr<CaptureSink> openFfmpegSink(const std::string& path,
                                            VideoKind kind,
                                            int width,
                                            int height,
                                            double framesPerSecond,
                                            std::string& error) {
  // The libraries' own notes would reach the terminal unmarked; what matters comes back as an
  // error here.
  av_log_set_level(AV_LOG_QUIET);
  // 4:2:0 pictures have a colour sample per two by two pixels, so both sides are even.
  if (width < 2 || height < 2 || width % 2 != 0 || height % 2 != 0 || width > 8192 ||
      height > 8192) {
    error = "a video's width and height must be even, from 2 to 8192 (not " +
            std::to_string(width) + "x" + std::to_string(height) + ")";
    return nullptr;
  }
  if (!(framesPerSecond >= 1 && framesPerSecond <= 240)) {
    error = "a video's frame rate must be from 1 to 240 a second";
    return nullptr;
  }
  auto sink = std::make_unique<FfmpegSink>(path, width, height);
  if (!sink->open(kind, framesPerSecond, error)) {
    sink->discard();
    return nullptr;
  }
  return sink;
}

}  // namespace platform::video
