// SPDX-License-Identifier: GPL-2.0-or-later
// The full page's recordings watched: the one the page offers, read and checked, then played
// with the replay's controls under the page's viewer.
#include "app/web_watch.h"

#include <cstdlib>
#include <utility>

#include "app/replay_controls.h"
#include "app/replay_seeking.h"
#include "app/replay_stack.h"
#include "app/web_viewer.h"
#include "platform/recording/recording_reader.h"
#include "platform/shared/quoted_text.h"
#include "platform/web/web_bridge.h"

namespace app::web {
namespace {

// A recording the page offers, its header read.
struct Offered {
  std::unique_ptr<platform::RecordingReader> reader;
  std::string text;  // the whole of it, for the end ahead and for the page to save
};

std::optional<Offered> gNext;

class WatchedHere final : public Watched {
 public:
  WatchedHere(console::Machine& frontend, Offered offered, Session& session)
      : text_(std::move(offered.text)) {
    session.replay = std::move(offered.reader);
    session.watching = makeReplayStack;
    seeking_.metEnd(replayEndFrame(text_, frontend));
    viewer_.emplace(frontend, seeking_);
    session.controls = makeReplayControls;
    session.seeking = &seeking_;
    session.statusLine = &viewer_->statusLine();
    // A replay's clock runs at the recorded pace, and so is it shown.
    session.shownPace = session.replay->pace();
  }

  console::Machine& shown() override { return *viewer_; }
  bool left() const override { return viewer_->left(); }
  const std::string& text() const override { return text_; }

 private:
  std::string text_;
  SeekControl seeking_;
  std::optional<PageViewer> viewer_;
};

}  // namespace

bool takeOffered() {
  char* name = nullptr;
  char* text = slivo_web_take_replay(&name);
  std::string fileName = name != nullptr ? name : "";
  Offered offered{nullptr, text != nullptr ? text : ""};
  std::free(text);
  std::free(name);
  offered.reader = std::make_unique<platform::RecordingReader>(
      std::make_unique<platform::TextSource>(offered.text), fileName);
  if (offered.reader->readHeader()) {
    gNext = std::move(offered);
    return true;
  }
  gNext.reset();
  const std::string message =
      "slivo: " + platform::quoted(fileName) + ": " + offered.reader->error().text();
  slivo_web_refused(message.c_str());
  return false;
}

std::optional<console::Pace> offeredPace() {
  if (!gNext) return std::nullopt;
  return gNext->reader->pace();
}

std::unique_ptr<Watched> watchOffered(console::Machine& frontend, Session& session) {
  if (!gNext) return nullptr;
  Offered offered = std::move(*gNext);
  gNext.reset();
  return std::make_unique<WatchedHere>(frontend, std::move(offered), session);
}

}  // namespace app::web
