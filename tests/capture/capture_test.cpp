// SPDX-License-Identifier: GPL-2.0-or-later
// Exports of the golden recordings, each read back by the library of its kind.
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "app/export.h"
#include "app/replay_stack.h"
#include "app/session.h"
#include "console/exit_status.h"
#include "platform/capture/capture_loader.h"
#include "platform/capture/capture_machine.h"
#include "platform/headless/headless_frontend.h"
#include "platform/recording/recording_reader.h"
#include "platform/vga/sharp_scaler.h"
#include "platform/vga/text_renderer.h"
#include "platform/window/window_geometry.h"
#ifdef SLIVO_HAVE_CAPTURE_GIF
#include <gif_lib.h>

#include "tests/capture/gif_player.h"
#endif
#ifdef SLIVO_HAVE_CAPTURE_WAV
#include <sndfile.h>
#endif
#ifdef SLIVO_HAVE_CAPTURE_CAST
#include <nlohmann/json.hpp>
#endif

namespace {

namespace fs = std::filesystem;
namespace vga = platform::vga;

std::string golden(const std::string& name) {
  return std::string(SLIVO_SOURCE_DIR) + "/tests/golden/" + name;
}

class CaptureTest : public ::testing::Test {
 protected:
  // The capture module is beside the program, not beside this test: the exports take the build's.
  static void SetUpTestSuite() {
    // This runs once, before the first test's SetUp; each test that exports relies on the module
    // being loaded by then.
    std::string error;
    ASSERT_NE(platform::capture_module::load(SLIVO_CAPTURE_MODULE_FILE, error), nullptr) << error;
  }
  void SetUp() override {
    // The process id keeps two runs apart and the test's name keeps two tests of one run apart, so
    // fixed names such as a.png can be used freely inside.
    folder_ = fs::temp_directory_path() /
              ("slivo-capture-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string out(const std::string& name) const { return (folder_ / name).string(); }
  // Directory order is unspecified, so comparing the whole list with an expected one is dependable
  // only while at most one name is expected.
  std::vector<std::string> leftInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    return names;
  }
  fs::path folder_;
};

// The replay's own end, headless, with its tones.
struct Replayed {
  app::SessionResult result;
  std::vector<platform::HeadlessFrontend::SoundedTone> tones;
  console::Pace pace;
};
// Plays a recording through with no window and keeps what the exports are checked against: the
// session's end, the tones and the pace. The header is read before the pace is asked for, since
// both the frontend and the callers' time sums depend on it.
Replayed replay(const std::string& recording) {
  platform::RecordingError error;
  auto reader = platform::RecordingReader::open(recording, error);
  reader->readHeader();
  Replayed replayed;
  // The pace is taken here because the reader is moved into the session below and is gone from
  // this function afterwards.
  replayed.pace = reader->pace();
  platform::HeadlessFrontend frontend(replayed.pace);
  // Logging is turned on before the session runs, and the log is read after it ends, so it covers
  // the whole replay.
  frontend.logTones(true);
  app::Session session;
  session.replay = std::move(reader);
  session.watching = app::makeReplayStack;
  replayed.result = app::runSession(frontend, std::move(session));
  replayed.tones = frontend.toneLog();
  return replayed;
}

app::ExportRequest request(const std::string& recording, const std::string& output) {
  app::ExportRequest request;
  request.recording = recording;
  request.output = output;
  return request;
}

// Each case must be refused with a one-line message and must leave the folder as it was. The table
// varies the output name, the recording or one wrong position at a time, so the message found can
// be put down to that one thing.
TEST_F(CaptureTest, RefusalsLeaveNothingBehind) {
  const std::string games = golden("games.rec");
  // The stream is a temporary, destroyed at the end of this statement, so the text is written and
  // the file closed before any export runs.
  std::ofstream(out("exists.png")) << "kept";
  struct Case {
    const char* what;
    app::ExportRequest request;
    const char* says;
  };
  // The request is taken by value, changed and returned, which lets a case set an optional
  // position inside the table's initialiser.
  auto with = [&](app::ExportRequest r, auto change) {
    change(r);
    return r;
  };
  const Case cases[] = {
      {"unknown extension", request(games, out("a.txt")), "chosen by the extension"},
      {"no extension", request(games, out("a")), "chosen by the extension"},
#ifdef SLIVO_HAVE_CAPTURE_VIDEO
      // The module lies beside the program, not beside this test.
      {"video without its module", request(games, out("a.webm")), "video export is not available"},
#else
      {"video without its module", request(games, out("a.webm")), "not in this build"},
#endif
      {"a folder", request(games, folder_.string()), "that is a folder"},
      {"an existing file", request(games, out("exists.png")), "the file exists"},
      {"a folder that is not there", request(games, out("none/a.png")), "cannot create"},
      {"no such recording", request(out("missing.rec"), out("a.png")), "cannot open"},
      {"--at past the end",
       with(request(games, out("a.png")),
            [](auto& r) {
              // Frame 3000 is the end of a span the GIF test exports from this same recording, so
              // 3001 tests the limit itself, not some far-off number.
              r.at = app::SeekPosition{app::SeekPosition::Kind::kFrame, 3001};
            }),
       "past the end"},
      {"--to past the end",
       with(request(games, out("a.cast")),
            [](auto& r) {
              r.to = app::SeekPosition{app::SeekPosition::Kind::kFrame, 3001};
            }),
       "past the end"},
      {"--from after --to",
       with(request(games, out("a.cast")),
            [](auto& r) {
              r.from = app::SeekPosition{app::SeekPosition::Kind::kFrame, 20};
              r.to = app::SeekPosition{app::SeekPosition::Kind::kFrame, 10};
            }),
       "comes after"},
      {"--from with a picture",
       with(request(games, out("a.png")),
            [](auto& r) {
              r.from = app::SeekPosition{app::SeekPosition::Kind::kFrame, 1};
            }),
       "do not go with a picture"},
      {"--at with a span",
       with(request(games, out("a.gif")),
            [](auto& r) {
              r.at = app::SeekPosition{app::SeekPosition::Kind::kFrame, 1};
            }),
       "--at goes with a picture"},
  };
  for (const Case& c : cases) {
    // A null kind means the extension is unknown, and that case still runs. A kind with a null
    // open is known but not built in, so its cases are skipped, except the one that expects
    // exactly that refusal.
    SCOPED_TRACE(c.what);
    // A build without the kind refuses it first, whatever else is wrong.
    const platform::CaptureKind* kind = platform::findCaptureKind(c.request.output);
    if (kind != nullptr && kind->open == nullptr && std::string(c.says) != "not in this build")
      continue;
    const app::ExportResult result = app::exportRecording(c.request);
    EXPECT_EQ(result.status, console::kExitRefused);
    EXPECT_NE(result.message.find(c.says), std::string::npos) << result.message;
    EXPECT_EQ(result.message.find('\n'), std::string::npos) << result.message;
    // Checked after each case, so a partly written output or a newly made folder is pinned on the
    // request that left it.
    EXPECT_EQ(leftInFolder(), std::vector<std::string>{"exists.png"});
  }
  // The name alone does not show that the file was left alone: an export that opened it before
  // refusing could have emptied it, so its text is read back too.
  std::ifstream kept(out("exists.png"));
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "kept");
}

// Uses libpng's simplified reader: the structure starts zeroed with its version set, the first
// call fills in the size, and the format must be chosen before the second call decodes. The size
// goes back through the references for the caller to check.
std::vector<std::uint32_t> readPng(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_BGRA;  // little-endian words 0xAARRGGBB
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
  // A row stride of 0 means rows packed without gaps, which fits a buffer of exactly width times
  // height words. No background colour is needed because the chosen format keeps alpha.
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

// What the window draws for the page: the renderer, scaled into the text area, border around.
std::vector<std::uint32_t> windowPicture(const app::SessionResult& end,
                                         vga::BlinkPhase blink,
                                         int width,
                                         int height) {
  // The page is drawn at its native text size first; scaling is a separate step, so one rendering
  // serves whatever picture size is asked for.
  std::vector<std::uint32_t> text(static_cast<std::size_t>(vga::kTextWidth) * vga::kTextHeight);
  vga::Target target;
  target.pixels = text.data();
  vga::render(end.page, end.cursor, end.border, blink, target);
  // The text area is smaller than or equal to the picture; what it leaves uncovered keeps the
  // border colour filled in below.
  const auto area = platform::window::textArea(width, height, false, false);
  vga::SharpScaler scaler(vga::kTextWidth, vga::kTextHeight, area.width, area.height);
  std::vector<std::uint32_t> scaled(static_cast<std::size_t>(area.width) * area.height);
  scaler.scale(text.data(), vga::kTextWidth, {0, vga::kTextHeight}, scaled.data(), area.width);
  // The mask keeps the border within the sixteen palette entries. Alpha is set to opaque here and
  // in the copied text, because the comparison with the PNG is of whole 32-bit words.
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height,
                                     0xFF000000u | vga::kPalette[end.border & 15]);
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x)
      picture[static_cast<std::size_t>(y + area.y) * width + x + area.x] =
          scaled[static_cast<std::size_t>(y) * area.width + x] | 0xFF000000u;
  return picture;
}

// Compares the exported PNG, pixel for pixel, with a picture built from a separate headless
// replay, at several sizes and both at the end and at a frame in the middle.
TEST_F(CaptureTest, PictureIsTheWindowsDrawingOfItsFrame) {
  struct Case {
    const char* recording;
    std::optional<std::int64_t> at;  // nothing: the last frame
    int width, height;
  };
  const Case cases[] = {
      {"games.rec", std::nullopt, 960, 720},
      {"games.rec", std::nullopt, 640, 400},
      {"quit.rec", std::nullopt, 1440, 1080},
      {"games.rec", 500, 960, 720},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.recording) + " " + std::to_string(c.width));
    Replayed replayed = replay(golden(c.recording));
    // A headless replay only gives the page at its end, so to get the page at frame 500 the
    // recording is rewritten to end there.
    if (c.at) {
      // The page at that frame: the replay of the recording cut there.
      std::ifstream in(golden(c.recording));
      std::string text, line;
      while (std::getline(in, line)) {
        // Events and checks after the frame go, and the end line: the rest is the header.
        const std::size_t space = line.find(' ');
        // With no second space the length is huge and substr stops at the line's end. With no
        // space at all, space + 1 wraps round to 0 and the whole line is taken.
        const std::string second = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
        // The opening slivo-recording line is exempt because its second word may be a number too,
        // and dropping it would lose the start of the header.
        const bool numbered = line.rfind("slivo-recording", 0) != 0 && !second.empty() &&
                              second.find_first_not_of("0123456789") == std::string::npos;
        // Lines numbered with the frame itself stay: for 500, a line at 500 is kept and one at 501
        // goes.
        if (line.rfind("end ", 0) == 0 || (numbered && std::stoll(second) > *c.at)) continue;
        text += line + "\n";
      }
      text += "end " + std::to_string(*c.at) + "\n";
      std::ofstream(out("cut.rec")) << text;
      replayed = replay(out("cut.rec"));
      // If the cut replay stopped elsewhere, the pictures would differ for a reason that has
      // nothing to do with the export.
      ASSERT_EQ(replayed.result.frames, *c.at);
    }
    app::ExportRequest r = request(golden(c.recording), out("shot.png"));
    if (c.at) r.at = app::SeekPosition{app::SeekPosition::Kind::kFrame, *c.at};
    r.settings.width = c.width;
    r.settings.height = c.height;
    const app::ExportResult result = app::exportRecording(r);
    ASSERT_EQ(result.status, 0) << result.message;
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = readPng(out("shot.png"), width, height);
    ASSERT_EQ(width, c.width);
    ASSERT_EQ(height, c.height);
    // Whether blinking text shows depends on time, so the phase is worked out from the frame
    // count. At 65536/1193180 s a frame, 500 frames are 27.4627 s, floored to 27462 ms. The tiny
    // addition stops a product just under a whole millisecond from falling to the one before.
    const double seconds =
        static_cast<double>(replayed.result.frames) * replayed.pace.frameSeconds();
    const auto blink =
        vga::blinkPhaseAt(static_cast<std::int64_t>(std::floor(seconds * 1000.0 + 1e-9)));
    EXPECT_TRUE(pixels == windowPicture(replayed.result, blink, c.width, c.height));
    // The next case writes to the same name, and an export refuses a file that exists.
    fs::remove(out("shot.png"));
  }
}

// Counts what a capture hands on, for the sinks' own files to be checked against.
class CountingSink final : public platform::CaptureSink {
 public:
  // Only the start time is kept; a picture's end is the next one's start, or the capture's end for
  // the last.
  void picture(const platform::CapturedPicture&, double seconds) override {
    times.push_back(seconds);
  }
  void sound(std::span<const std::int16_t> given) override { samples += given.size(); }
  bool finish(double seconds, std::string&) override {
    end = seconds;
    return true;
  }
  std::vector<double> times;
  std::size_t samples = 0;
  double end = 0;
};

// Runs the same session as replay, but with the capture machine as its frontend, so the sink
// receives what an export's sink would for that span and size. The attribute is there because the
// GIF test is the only caller, and a build without GIF would have none.
[[maybe_unused]] CountingSink countCapture(const std::string& recording,
                                           platform::CaptureSpan span,
                                           platform::CaptureNeeds needs) {
  platform::RecordingError error;
  auto reader = platform::RecordingReader::open(recording, error);
  reader->readHeader();
  CountingSink sink;
  platform::CaptureMachine machine(reader->pace(), span, needs, sink);
  app::Session session;
  session.replay = std::move(reader);
  session.watching = app::makeReplayStack;
  app::runSession(machine, std::move(session));
  std::string ignored;
  // Called after the session has ended, so the sink's end is set before the counts are returned.
  machine.finish(ignored);
  return sink;
}

#ifdef SLIVO_HAVE_CAPTURE_GIF
// The nearest of the sixteen colours, as a GIF of the text colours shows a blend.
std::uint32_t nearestTextColour(std::uint32_t rgb) {
  std::uint32_t best = 0;
  // A negative distance marks that nothing has been tried yet, so the first colour is always
  // taken. Later ones must be strictly nearer, so a tie keeps the earlier palette entry.
  long bestDistance = -1;
  for (std::uint32_t c : vga::kPalette) {
    long distance = 0;
    for (int shift : {16, 8, 0}) {
      // Both channels are made signed before subtracting, since an unsigned difference would wrap.
      // A colour 3 away in every channel has distance 9 + 9 + 9 = 27.
      const long d =
          static_cast<long>((rgb >> shift) & 255) - static_cast<long>((c >> shift) & 255);
      distance += d * d;
    }
    if (bestDistance < 0 || distance < bestDistance) {
      best = c;
      bestDistance = distance;
    }
  }
  return best;
}

// Checks each picture a capture hands on against the GIF's frame at its time: every picture that
// shows for a hundredth of a second or more (its start and the next one's rounded apart).
class ComparingSink final : public platform::CaptureSink {
 public:
  explicit ComparingSink(capture_test::GifPlayer& player) : player_(player) {}
  // How long a picture shows is known only when the next one arrives, so each call checks the one
  // before and then stores its own. The pixels are copied because they are looked at in a later
  // call.
  void picture(const platform::CapturedPicture& picture, double seconds) override {
    check(seconds);
    last_.assign(picture.pixels.begin(), picture.pixels.end());
    lastStart_ = seconds;
  }
  void sound(std::span<const std::int16_t>) override {}
  bool finish(double seconds, std::string&) override {
    // The last picture has no successor, so the capture's end closes it.
    check(seconds);
    return true;
  }
  int compared = 0;
  int differing = 0;

 private:
  void check(double next) {
    if (last_.empty()) return;
    // GIF delays count hundredths. A picture from 0.501 to 0.504 starts and ends at 50, has no
    // time on screen and is skipped; one from 0.501 to 0.506 runs from 50 to 51 and is compared.
    const long start = std::lround(lastStart_ * 100);
    if (std::lround(next * 100) <= start) return;
    // The player only moves forward, which suits pictures arriving in time order. The reference is
    // to its own canvas, so it must be used before the next call.
    const std::vector<std::uint32_t>& shown = player_.at(start);
    bool same = shown.size() == last_.size();
    // All bits set can never equal a masked 24-bit colour, so the first pixel is sure to be looked
    // up.
    std::uint32_t rgb = ~0u, expected = 0;  // most pixels are the one before
    for (std::size_t i = 0; same && i < last_.size(); ++i) {
      if ((last_[i] & 0xFFFFFFu) != rgb) {
        rgb = last_[i] & 0xFFFFFFu;
        // The nearest colour is worked out once for each distinct blend and remembered across
        // pictures; the search through the palette would otherwise repeat for a great many pixels.
        auto [at, added] = nearest_.try_emplace(rgb, 0);
        if (added) at->second = nearestTextColour(rgb);
        expected = at->second;
      }
      same = shown[i] == expected;
    }
    ++compared;
    // The count goes up for every differing picture, but only the first three are reported, so one
    // fault does not flood the log.
    if (!same && differing++ < 3) ADD_FAILURE() << "the picture at " << start << " hundredths";
  }
  capture_test::GifPlayer& player_;
  std::vector<std::uint32_t> last_;
  double lastStart_ = 0;
  std::unordered_map<std::uint32_t, std::uint32_t> nearest_;
};

// Captures each span twice beside the export: once to count pictures and times, once to compare
// them with the GIF played back. Size and span must be the same in all three for the results to
// agree.
TEST_F(CaptureTest, AnimationKeepsTheGamesPace) {
  struct Case {
    const char* recording;
    std::int64_t from, to;
  };
  const Case cases[] = {{"games.rec", 100, 700}, {"games.rec", 0, 3000}, {"quit.rec", 0, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.recording) + " " + std::to_string(c.from));
    platform::CaptureNeeds needs;
    needs.width = 480;
    needs.height = 360;
    const CountingSink counted = countCapture(golden(c.recording), {c.from, c.to}, needs);
    // A picture whose rounded start is the next one's is left out; one that changes nothing
    // after that lengthens the frame before, so there may be fewer.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < counted.times.size(); ++i) {
      const double next = i + 1 < counted.times.size() ? counted.times[i + 1] : counted.end;
      if (i + 1 == counted.times.size() ||
          std::lround(next * 100) > std::lround(counted.times[i] * 100))
        ++kept;
    }
    app::ExportRequest r = request(golden(c.recording), out("a.gif"));
    r.from = app::SeekPosition{app::SeekPosition::Kind::kFrame, c.from};
    r.to = app::SeekPosition{app::SeekPosition::Kind::kFrame, c.to};
    r.settings.width = needs.width;
    r.settings.height = needs.height;
    ASSERT_EQ(app::exportRecording(r).status, 0);
    int code = 0;
    GifFileType* gif = DGifOpenFileName(out("a.gif").c_str(), &code);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, needs.width);
    EXPECT_GT(gif->ImageCount, 0);
    EXPECT_LE(static_cast<std::size_t>(gif->ImageCount), kept);
    // The delays add up to the whole playing time, which is also the moment the player is run to
    // at the end.
    long hundredths = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
      GraphicsControlBlock control;
      ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
      hundredths += control.DelayTime;
    }
    // Both ends of the span are included: frames 100 to 700 are 601 frames, about 33.010 s. The
    // GIF may be off by a hundredth from rounding, while the capture's own end must match almost
    // exactly.
    const double span = static_cast<double>(c.to - c.from + 1) * 65536.0 / 1193180.0;
    EXPECT_NEAR(static_cast<double>(hundredths) / 100.0, span, 0.01);
    EXPECT_NEAR(counted.end, span, 1e-9);

    // Played back, each frame is the renderer's picture at its time, and draws something.
    capture_test::GifPlayer player(*gif);
    {
      // The earlier reader was used up by its session, so the recording is opened afresh for the
      // second capture.
      platform::RecordingError error;
      auto reader = platform::RecordingReader::open(golden(c.recording), error);
      reader->readHeader();
      ComparingSink comparing(player);
      platform::CaptureMachine machine(reader->pace(), {c.from, c.to}, needs, comparing);
      app::Session session;
      session.replay = std::move(reader);
      session.watching = app::makeReplayStack;
      app::runSession(machine, std::move(session));
      std::string ignored;
      machine.finish(ignored);
      // Shows that the comparison really covered each picture long enough to be seen; no
      // differences would mean little if pictures had been skipped.
      EXPECT_EQ(static_cast<std::size_t>(comparing.compared), kept);
      EXPECT_EQ(comparing.differing, 0);
    }
    // The comparison stops at the last picture's start, so the player is run to the end to draw
    // whatever is left before its counters are read.
    player.at(hundredths);
    EXPECT_EQ(player.drawn(), gif->ImageCount);
    EXPECT_EQ(player.framesChangingNothing(), 0);
    // The player holds a reference to this structure, so it is closed only after the last use of
    // the player.
    DGifCloseFile(gif, &code);
    fs::remove(out("a.gif"));
  }
}
#endif

#ifdef SLIVO_HAVE_CAPTURE_WAV
TEST_F(CaptureTest, SoundHoldsTheTonesAtTheirTimes) {
  const Replayed replayed = replay(golden("games.rec"));
  // The checks below loop over the tones and take the first one, so a replay without any would
  // prove nothing.
  ASSERT_GE(replayed.tones.size(), 7u) << "the recording has a bonus tune";
  ASSERT_EQ(app::exportRecording(request(golden("games.rec"), out("a.wav"))).status, 0);
  SF_INFO info{};
  SNDFILE* file = sf_open(out("a.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(info.samplerate, 48000);
  EXPECT_EQ(info.channels, 1);
  std::vector<short> samples(static_cast<std::size_t>(info.frames));
  ASSERT_EQ(sf_read_short(file, samples.data(), info.frames), info.frames);
  sf_close(file);
  // Frames count from 0, so an end at frame n means n + 1 frames of sound.
  const double seconds =
      static_cast<double>(replayed.result.frames + 1) * replayed.pace.frameSeconds();
  EXPECT_NEAR(static_cast<double>(samples.size()), seconds * 48000, 1);

  // Each tone's pitch, from the zero crossings in the middle of its time; silence around it.
  auto sampleOf = [](std::int64_t tick) {
    // One tick is 2048/1193180 s, about 1.716 ms or 82.4 samples. The product is cut to a whole
    // sample only at the end, so the error does not build up over a long recording.
    return static_cast<std::size_t>(static_cast<double>(tick) * 2048.0 / 1193180.0 * 48000.0);
  };
  for (const auto& tone : replayed.tones) {
    SCOPED_TRACE(tone.startTick);
    const std::size_t begin = sampleOf(tone.startTick);
    const std::size_t end = sampleOf(tone.startTick + tone.durationTicks);
    // Only the middle half is measured, away from the edges where a neighbour or silence could
    // come in: a tone over samples 1000 to 2000 is measured from 1250 to 1750.
    const std::size_t first = begin + (end - begin) / 4;
    const std::size_t last = end - (end - begin) / 4;
    ASSERT_LT(last, samples.size());
    int crossings = 0;
    for (std::size_t i = first + 1; i < last; ++i)
      crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    // A wave crosses zero twice a period. Over 4800 samples, a tenth of a second, 200 crossings
    // give 200 / 2 / 0.1 = 1000 Hz.
    const double hz = crossings / 2.0 / (static_cast<double>(last - first) / 48000.0);
    // A short tone has few crossings and one more or less shifts the result, so a fixed 4 Hz is
    // allowed on top of 3 per cent: 7 Hz at 100 Hz.
    EXPECT_NEAR(hz, tone.frequencyHz, tone.frequencyHz * 0.03 + 4);
  }
  // Before the first tone the speaker is silent.
  const std::size_t quietUntil = sampleOf(replayed.tones.front().startTick);
  for (std::size_t i = 0; i < quietUntil; ++i)
    ASSERT_EQ(samples[i], 0) << i;
}
#endif

#ifdef SLIVO_HAVE_CAPTURE_CAST
TEST_F(CaptureTest, CastIsAnAsciicast) {
  app::ExportRequest r = request(golden("games.rec"), out("a.cast"));
  r.from = app::SeekPosition{app::SeekPosition::Kind::kFrame, 50};
  r.to = app::SeekPosition{app::SeekPosition::Kind::kFrame, 400};
  ASSERT_EQ(app::exportRecording(r).status, 0);
  std::ifstream in(out("a.cast"));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  const auto header = nlohmann::json::parse(line);
  EXPECT_EQ(header["version"], 2);
  EXPECT_EQ(header["width"], 80);
  EXPECT_EQ(header["height"], 25);
  // Frames 50 to 400 with both ends are 351 frames, about 19.279 s.
  const double span = 351 * 65536.0 / 1193180.0;
  EXPECT_NEAR(header["duration"].get<double>(), span, 1e-6);
  double last = 0;
  int events = 0;
  while (std::getline(in, line)) {
    const auto event = nlohmann::json::parse(line);
    ASSERT_TRUE(event.is_array());
    ASSERT_EQ(event.size(), 3u);
    // Starting from 0, this rules out negative times as well as events out of order.
    EXPECT_GE(event[0].get<double>(), last);
    // Times count from the start of the span, not of the recording, where frame 400 lies near
    // 21.97 s and would fail here.
    EXPECT_LT(event[0].get<double>(), span);
    EXPECT_EQ(event[1], "o");
    last = event[0].get<double>();
    ++events;
  }
  // The loop passes on a file with a header and nothing else, so a fair number of events is asked
  // for.
  EXPECT_GT(events, 100);
}
#endif

}  // namespace
