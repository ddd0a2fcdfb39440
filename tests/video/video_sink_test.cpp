// SPDX-License-Identifier: GPL-2.0-or-later
// Tests of video export: a capture of solid colours that change at known times, with a square wave,
// written through the module's sink and read back with FFmpeg's own tools (container, codecs,
// size, length, frame count, the colour shown at given times, the tone's pitch); the loader's
// refusals, each in one line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shared/module_file.h"
#include "platform/video/video_loader.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::VideoKind;

bool haveTools() {
  return std::system("command -v ffprobe >/dev/null 2>&1 && command -v ffmpeg >/dev/null 2>&1") ==
         0;
}

// A path in the test's own folder, removed with all in it as the test program ends.
std::string tempPath(const std::string& name) {
  static const slivo_test::TempFolder folder("slivo_video_");
  return folder / name;
}

// What a command writes on its standard output.
std::string output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    text.append(buffer, n);
  pclose(pipe);
  return text;
}

const platform::video_module::Factories* module() {
  static std::string error;
  static const platform::video_module::Factories* factories =
      platform::video_module::load(SLIVO_VIDEO_MODULE_FILE, error);
  EXPECT_NE(factories, nullptr) << error;
  return factories;
}

struct Scene {
  double seconds;
  std::uint32_t colour;
};

constexpr int kWidth = 960;
constexpr int kHeight = 720;
constexpr double kSpan = 2.0;
constexpr double kToneHz = 400.0;
// Picture changes, one of them on a frame's tick at 30 a second (0.5 s), the others between ticks.
const Scene kScenes[] = {{0.0, 0xFFAA0000},
                         {0.5, 0xFF0000AA},
                         {0.91, 0xFFFFFFFF},
                         {1.37, 0xFF00AA00}};

// Feeds the scenes and the tone as a replay would: the sound in slices of 10 ms, each picture when
// its time comes.
bool writeCapture(platform::CaptureSink& sink, std::string& error) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  std::size_t next = 0;
  const int total = static_cast<int>(kSpan * platform::kCaptureSampleRate);
  const int slice = platform::kCaptureSampleRate / 100;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(slice));
  for (int start = 0; start < total; start += slice) {
    const double now = static_cast<double>(start) / platform::kCaptureSampleRate;
    while (next < std::size(kScenes) && kScenes[next].seconds < now + 0.01) {
      pixels.assign(pixels.size(), kScenes[next].colour);
      sink.picture({kWidth, kHeight, pixels}, kScenes[next].seconds);
      ++next;
    }
    for (int i = 0; i < slice; ++i) {
      const double t = static_cast<double>(start + i) / platform::kCaptureSampleRate;
      samples[static_cast<std::size_t>(i)] = std::fmod(t * kToneHz, 1.0) < 0.5 ? 8000 : -8000;
    }
    sink.sound(samples);
  }
  return sink.finish(kSpan, error);
}

// ffprobe's key=value lines, each key prefixed with its section's first letter ("s.", "f.").
std::map<std::string, std::string> probe(const std::string& file) {
  std::map<std::string, std::string> values;
  std::istringstream lines(output(
      "ffprobe -v error -count_packets -show_entries "
      "format=format_name,duration:stream=codec_type,codec_name,width,height,nb_read_packets "
      "-of flat '" +
      file + "'"));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    values[line.substr(0, equals)] = value;
  }
  return values;
}

// The colour of the middle pixel of frame `frame`, decoded back: FFmpeg's seek gives the first
// frame from the time asked, so it is asked for half a tick before the frame's.
std::uint32_t colourOf(const std::string& file, int frame, double tick) {
  char at[32];
  std::snprintf(at, sizeof at, "%.6f", std::max(0.0, (frame - 0.5) * tick));
  const std::string rgb = output("ffmpeg -v error -ss " + std::string(at) + " -i '" + file +
                                 "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  const std::size_t middle = (static_cast<std::size_t>(kHeight / 2) * kWidth + kWidth / 2) * 3;
  if (rgb.size() < middle + 3) return 0;
  auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(rgb[i]));
  };
  return 0xFF000000 | byte(middle) << 16 | byte(middle + 1) << 8 | byte(middle + 2);
}

bool near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int x = static_cast<int>((a >> shift) & 0xFF);
    const int y = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(x - y) > 6) return false;
  }
  return true;
}

std::string hex(std::uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", colour);
  return text;
}

TEST(VideoSink, WritesEachKindWithItsCodecsTimesAndSound) {
  if (!haveTools()) GTEST_SKIP() << "ffprobe or ffmpeg is not installed (apt-get install ffmpeg)";
  const struct Case {
    const char* name;
    VideoKind kind;
    double framesPerSecond;
    const char* container;  // as ffprobe names it
    const char* video;
    const char* audio;
  } cases[] = {
      {"30.webm", VideoKind::kWebm, 30, "matroska,webm", "vp9", "opus"},
      {"30.mp4", VideoKind::kMp4, 30, "mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac"},
      // The game's own pace, not a whole number of frames a second.
      {"pace.mp4", VideoKind::kMp4, 1193182.0 / 65536, "mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac"},
  };
  ASSERT_NE(module(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = tempPath(c.name);
    std::string error;
    auto sink = module()->openSink(file, c.kind, kWidth, kHeight, c.framesPerSecond, error);
    ASSERT_NE(sink, nullptr) << error;
    ASSERT_TRUE(writeCapture(*sink, error)) << error;
    sink.reset();

    std::map<std::string, std::string> p = probe(file);
    EXPECT_EQ(p["format.format_name"], c.container);
    EXPECT_EQ(p["streams.stream.0.codec_type"], "video");
    EXPECT_EQ(p["streams.stream.0.codec_name"], c.video);
    EXPECT_EQ(p["streams.stream.0.width"], std::to_string(kWidth));
    EXPECT_EQ(p["streams.stream.0.height"], std::to_string(kHeight));
    EXPECT_EQ(p["streams.stream.1.codec_type"], "audio");
    EXPECT_EQ(p["streams.stream.1.codec_name"], c.audio);
    // A frame at every tick of the span, and the file as long as the span.
    EXPECT_EQ(p["streams.stream.0.nb_read_packets"],
              std::to_string(static_cast<int>(std::ceil(kSpan * c.framesPerSecond - 1e-9))));
    EXPECT_NEAR(std::stod("0" + p["format.duration"]), kSpan, 1 / c.framesPerSecond);

    // Each frame is the picture shown at its time; a change on a tick shows from that tick.
    const double tick = 1 / c.framesPerSecond;
    const double onTick = std::ceil(0.5 / tick - 1e-9) * tick;
    const struct {
      double seconds;
      std::uint32_t colour;
    } shown[] = {{0.2, kScenes[0].colour},    {onTick - tick, kScenes[0].colour},
                 {onTick, kScenes[1].colour}, {0.8, kScenes[1].colour},
                 {1.2, kScenes[2].colour},    {1.9, kScenes[3].colour}};
    for (const auto& s : shown) {
      const int frame = static_cast<int>(std::floor(s.seconds / tick + 1e-9));
      const std::uint32_t got = colourOf(file, frame, tick);
      EXPECT_TRUE(near(got, s.colour))
          << "at " << s.seconds << " s: " << hex(got) << ", not " << hex(s.colour);
    }

    // The tone comes back at its pitch and length: two sign changes a period.
    const std::string pcm =
        output("ffmpeg -v error -i '" + file + "' -vn -f s16le -ac 1 -ar 48000 -");
    std::vector<std::int16_t> sound(pcm.size() / 2);
    std::memcpy(sound.data(), pcm.data(), sound.size() * 2);
    EXPECT_NEAR(static_cast<double>(sound.size()) / platform::kCaptureSampleRate, kSpan, 0.05);
    int crossings = 0;
    for (std::size_t i = 1; i < sound.size(); ++i)
      crossings += (sound[i - 1] < 0) != (sound[i] < 0);
    EXPECT_NEAR(crossings / 2.0 / kSpan, kToneHz, kToneHz * 0.05);
    unlink(file.c_str());
  }
}

TEST(VideoSink, RefusesWhatItCannotWriteInOneLine) {
  ASSERT_NE(module(), nullptr);
  const std::string missingFolder = tempPath("none") + "/out.webm";
  const struct {
    const char* name;
    std::string path;
    int width;
    int height;
    double framesPerSecond;
    std::string wanted;  // a part of the message
  } cases[] = {
      {"no folder", missingFolder, 960, 720, 30, "'" + missingFolder + "': No such file"},
      {"odd width", tempPath("odd.webm"), 961, 720, 30, "even"},
      {"odd height", tempPath("odd.mp4"), 960, 719, 30, "even"},
      {"no frame rate", tempPath("rate.mp4"), 960, 720, 0, "frame rate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const VideoKind kind : {VideoKind::kWebm, VideoKind::kMp4}) {
      std::string error;
      EXPECT_EQ(module()->openSink(c.path, kind, c.width, c.height, c.framesPerSecond, error),
                nullptr);
      EXPECT_NE(error.find(c.wanted), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
      EXPECT_NE(access(c.path.c_str(), F_OK), 0) << "left behind";
    }
  }
}

// A file name is a file's name, whatever it looks like: never a protocol of FFmpeg's.
TEST(VideoSink, TakesEveryFileNameAsAFile) {
  ASSERT_NE(module(), nullptr);
  const std::string folder = tempPath("names");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  for (const char* name : {"pipe:1.webm", "http:x.mp4", "crypto:y.mp4"}) {
    SCOPED_TRACE(name);
    std::string error;
    auto sink = module()->openSink(name, VideoKind::kMp4, 64, 48, 10, error);
    ASSERT_NE(sink, nullptr) << error;
    std::vector<std::uint32_t> pixels(64 * 48, 0xFF555555);
    sink->picture({64, 48, pixels}, 0);
    EXPECT_TRUE(sink->finish(0.5, error)) << error;
    EXPECT_EQ(access(name, F_OK), 0);
    unlink(name);
  }
  ASSERT_EQ(chdir("/"), 0);
  rmdir(folder.c_str());
}

// From a folder without the module, the program's loader says so in one line, naming where it
// looked; a module cut short is refused before the dynamic loader maps it.
TEST(VideoLoader, RefusesAMissingOrCutModuleInOneLine) {
  std::string error;
  EXPECT_EQ(platform::openVideoSink(tempPath("x.webm"), VideoKind::kWebm, 960, 720, 30, error),
            nullptr);
  EXPECT_EQ(error.rfind("video export is not available: ", 0), 0u) << error;
  EXPECT_NE(error.find("slivo_video.so'"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;

  std::ifstream in(SLIVO_VIDEO_MODULE_FILE, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  ASSERT_GT(bytes.size(), 10000u);
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{64}, bytes.size() / 2, bytes.size() - 1}) {
    SCOPED_TRACE(length);
    const std::string path = tempPath("cut_" + std::to_string(length) + ".so");
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(length));
    std::string loadError;
    EXPECT_EQ(platform::video_module::load(path, loadError), nullptr);
    EXPECT_EQ(loadError.rfind("'" + path + "' ", 0), 0u) << loadError;
    EXPECT_EQ(loadError.find('\n'), std::string::npos) << loadError;
    unlink(path.c_str());
  }
}

}  // namespace
