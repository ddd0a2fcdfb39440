// SPDX-License-Identifier: GPL-2.0-or-later
// The time a jump of the replay's controls takes, headless: from the key's jump asked for to its
// frame's page shown, in generated recordings of several lengths; then the same once a scout has
// passed the whole recording, and the time the scout took.
//
//   slivo_seek_bench [FRAMES...]     (default: 10000 1000000 20000000)
//   slivo_seek_bench --file FILE [--scout]
//       FILE replayed with seeking, a jump to the end (with --scout: once the scout is done), and
//       nothing else: its peak memory, under /usr/bin/time -v, against a plain replay's.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/replay_scout.h"
#include "app/replay_seeking.h"
#include "app/replay_stack.h"
#include "app/session.h"
#include "console/machine.h"
#include "platform/recording/recording_reader.h"
#include "tests/support/generated_recording.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Jump {
  const char* what;
  std::int64_t to;
};

// A frontend that shows nothing and waits for nothing, and asks for one jump after another, each
// once the last has landed: a jump has landed at the first control reading that reaches it.
class JumpingFrontend final : public console::Machine {
 public:
  JumpingFrontend(app::SeekControl& control, std::vector<Jump> jumps)
      : control_(control), jumps_(std::move(jumps)) {}

  app::SeekControl& control() { return control_; }
  bool jumpsToTheEnd = false;  // the jumps are to the replay's end, wherever it is

  struct Timed {
    const char* what;
    std::int64_t landed;
    double milliseconds;
  };
  std::vector<Timed> timed;
  // Called at the first control reading, before the first jump is asked for.
  std::function<void()> beforeTheJumps;

  console::TimeOfDay startTime() override { return {}; }
  void present(const console::TextPage&, const console::CursorState&, int) override {}
  void waitFrame() override {}
  void pollInput(console::InputSink& sink, std::int64_t) override {
    if (asked_) {
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - askedAt_).count();
      timed.push_back({jumps_[next_ - 1].what, control_.shownFrame().value_or(-1), ms});
      asked_ = false;
    }
    if (next_ == jumps_.size()) {
      sink.endRequested(console::EndKind::kStop, 0, "");
      return;
    }
    if (next_ == 0 && beforeTheJumps) beforeTheJumps();
    if (jumpsToTheEnd) {
      control_.jumpTo({app::SeekPosition::Kind::kEnd, 0});
      ++next_;
    } else {
      control_.jumpTo({app::SeekPosition::Kind::kFrame, jumps_[next_++].to});
    }
    asked_ = true;
    askedAt_ = Clock::now();
  }
  void waitInput(console::InputSink&, std::int64_t) override {}
  void waitForTones(console::ToneSource& tones) override { (void)tones.takeTone(); }

 private:
  app::SeekControl& control_;
  std::vector<Jump> jumps_;
  std::size_t next_ = 0;
  bool asked_ = false;
  Clock::time_point askedAt_;
};

struct Scouted {
  bool done = false;
  double milliseconds = 0;
};

// Replays `reader` with seeking and asks for `jumps`; with `scout`, a scout passes the whole
// recording first, timed. False, with a line on stderr, when the replay failed.
bool replay(std::unique_ptr<platform::RecordingReader> reader,
            JumpingFrontend& frontend,
            bool scout,
            Scouted& scouted) {
  app::Session session;
  session.replay = std::move(reader);
  session.watching = app::makeReplayStack;
  session.seeking = &frontend.control();
  app::ReplayScout* made = nullptr;
  if (scout) {
    // Played here, by hand, not in the waits.
    session.scout = app::makeScoutingWaits;
    session.scoutSetup.frames = 0;
    session.scoutSetup.made = [&made](app::ReplayScout& s) { made = &s; };
    frontend.beforeTheJumps = [&] {
      if (made == nullptr) return;
      const Clock::time_point start = Clock::now();
      while (!made->done())
        made->play(std::int64_t{1} << 40);
      scouted = {true, std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
    };
  }
  const app::SessionResult result = app::runSession(frontend, std::move(session));
  if (result.status != 0) {
    std::fprintf(stderr, "slivo_seek_bench: the replay ended with %d: %s\n", result.status,
                 result.message.c_str());
    return false;
  }
  if (scout && !scouted.done) {
    std::fprintf(stderr, "slivo_seek_bench: no scout for this recording\n");
    return false;
  }
  return true;
}

int replayFile(const std::string& path, bool scout) {
  platform::RecordingError error;
  auto reader = platform::RecordingReader::open(path, error);
  if (!reader) {
    std::fprintf(stderr, "slivo_seek_bench: %s: %s\n", path.c_str(), error.text().c_str());
    return 1;
  }
  app::SeekControl control;
  JumpingFrontend frontend(control, {{"to the end", std::int64_t{1} << 40}});
  frontend.jumpsToTheEnd = true;
  Scouted scouted;
  if (!replay(std::move(reader), frontend, scout, scouted)) return 1;
  std::printf("landed at %lld\n", static_cast<long long>(frontend.timed.at(0).landed));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--file")
    return replayFile(argv[2], argc >= 4 && std::string(argv[3]) == "--scout");
  std::vector<long long> lengths;
  for (int i = 1; i < argc; ++i)
    lengths.push_back(std::atoll(argv[i]));
  if (lengths.empty()) lengths = {10'000, 1'000'000, 20'000'000};
  std::printf("%12s  %-40s %10s %12s\n", "frames", "jump", "lands at", "ms");
  for (const long long frames : lengths) {
    const std::string text = slivo_test::generatedRecording(frames, 1, false);
    const std::vector<Jump> jumps = {
        {"to the end, never played", frames},
        {"back to the middle", frames / 2},
        {"back to frame 0", 0},
        {"forward 100 frames", 100},
        {"forward to 3/4", frames * 3 / 4},
        {"back 5 seconds (91 frames)", frames * 3 / 4 - 91},
        {"to the end again", frames},
        {"back to 1/4", frames / 4},
    };
    for (const bool scout : {false, true}) {
      app::SeekControl control;
      JumpingFrontend frontend(control, jumps);
      Scouted scouted;
      if (!replay(platform::RecordingReader::fromText(text), frontend, scout, scouted)) return 1;
      if (scout) {
        std::printf("%12lld  %-40s %10s %12.2f\n", frames, "the scout passes the whole recording",
                    "", scouted.milliseconds);
      }
      double worstKept = 0;
      for (const auto& t : frontend.timed) {
        const std::string what = std::string(scout ? "scout done: " : "") + t.what;
        std::printf("%12lld  %-40s %10lld %12.2f\n", frames, what.c_str(),
                    static_cast<long long>(t.landed), t.milliseconds);
        if (&t != &frontend.timed.front()) worstKept = std::max(worstKept, t.milliseconds);
      }
      if (!scout) {
        std::printf("%12lld  %-40s %10s %12.2f\n", frames, "worst once played through", "",
                    worstKept);
      }
    }
  }
  return 0;
}
