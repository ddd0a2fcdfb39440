// SPDX-License-Identifier: GPL-2.0-or-later
// The time a jump of the replay's controls takes, headless: from the key's jump asked for to its
// frame's page shown, in generated recordings of several lengths.
//
//   slivo_seek_bench [FRAMES...]     (default: 10000 1000000 20000000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/replay_seeking.h"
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

  struct Timed {
    const char* what;
    std::int64_t landed;
    double milliseconds;
  };
  std::vector<Timed> timed;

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
    control_.jumpTo({app::SeekPosition::Kind::kFrame, jumps_[next_++].to});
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<long long> lengths;
  for (int i = 1; i < argc; ++i)
    lengths.push_back(std::atoll(argv[i]));
  if (lengths.empty()) lengths = {10'000, 1'000'000, 20'000'000};
  std::printf("%12s  %-34s %10s %12s\n", "frames", "jump", "lands at", "ms");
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
    app::SeekControl control;
    JumpingFrontend frontend(control, jumps);
    app::Session session;
    session.replay = platform::RecordingReader::fromText(text);
    session.seeking = &control;
    const app::SessionResult result = app::runSession(frontend, std::move(session));
    if (result.status != 0) {
      std::fprintf(stderr, "slivo_seek_bench: the replay ended with %d: %s\n", result.status,
                   result.message.c_str());
      return 1;
    }
    double worstKept = 0;
    for (const auto& t : frontend.timed) {
      std::printf("%12lld  %-34s %10lld %12.2f\n", frames, t.what, static_cast<long long>(t.landed),
                  t.milliseconds);
      if (&t != &frontend.timed.front()) worstKept = std::max(worstKept, t.milliseconds);
    }
    std::printf("%12lld  %-34s %10s %12.2f\n", frames, "worst once played through", "", worstKept);
  }
  return 0;
}
