// SPDX-License-Identifier: GPL-2.0-or-later
// The page's viewer and the bar's side of it in the page's script (slivo_web.js).
#include "app/web_viewer.h"

#include <memory>
#include <utility>

#include "app/replay_stack.h"
#include "app/session.h"
#include "platform/recording/recording_reader.h"
#include "platform/web/web_bridge.h"

namespace app {

namespace {

// The frontend with nothing shown: the seeking's jump to the end shows its last page.
class Unseen final : public console::ForwardingMachine {
 public:
  using ForwardingMachine::ForwardingMachine;
  void present(const console::TextPage&, const console::CursorState&, int) override {}
};

}  // namespace

std::int64_t replayEndFrame(std::string text, console::Machine& frontend) {
  // A jump to the end, which plays with nothing waited for or sounded, and stops there.
  Session session;
  session.replay = std::make_unique<platform::RecordingReader>(
      std::make_unique<platform::TextSource>(std::move(text)));
  session.watching = app::makeReplayStack;
  session.at = SeekPosition{SeekPosition::Kind::kEnd, 0};
  session.stopAtSeek = true;
  Unseen unseen(frontend);
  return runSession(unseen, std::move(session)).frames;
}

// Every key the controls read passes here on its way: Q, q and Esc end the replay there.
class PageViewer::KeyWatch final : public console::InputSink {
 public:
  KeyWatch(console::InputSink& target, bool& left) : target_(target), left_(left) {}
  void keyTyped(std::string_view keyText) override {
    if (keyText == "q" || keyText == "Q" || keyText == "\x1b") left_ = true;
    target_.keyTyped(keyText);
  }
  bool acceptsKey() const override { return target_.acceptsKey(); }
  void stickMoved(const console::StickCounts& counts) override { target_.stickMoved(counts); }
  void buttonChanged(int button, bool down) override { target_.buttonChanged(button, down); }
  void endRequested(console::EndKind kind, int status, std::string message) override {
    target_.endRequested(kind, status, std::move(message));
  }

 private:
  console::InputSink& target_;
  bool& left_;
};

PageViewer::PageViewer(console::Machine& frontend, SeekControl& seeking)
    : ForwardingMachine(frontend), seeking_(seeking) {
  slivo_web_viewer(static_cast<int>(seeking_.endFrame().value_or(0)));
  status_.attach([this] { slivo_web_viewer_status(status_.text().c_str()); });
}

PageViewer::~PageViewer() {
  status_.detach();
  slivo_web_viewer(-1);
}

void PageViewer::present(const console::TextPage& page,
                         const console::CursorState& cursor,
                         int border) {
  inner().present(page, cursor, border);
  tellFrame();
}

void PageViewer::tellFrame() {
  const std::int64_t frame = seeking_.shownFrame().value_or(0);
  if (frame == told_) return;
  told_ = frame;
  slivo_web_viewer_frame(static_cast<int>(frame));
}

void PageViewer::pollInput(console::InputSink& sink, std::int64_t frame) {
  // A page shown ahead of its control reading is told of once the engine has landed on it.
  tellFrame();
  KeyWatch keys(sink, left_);
  inner().pollInput(keys, frame);
  // The slider's frame after the keys: a drag is what the viewer did last.
  if (const int asked = slivo_web_take_seek(); asked >= 0)
    seeking_.jumpTo({SeekPosition::Kind::kFrame, asked});
}

}  // namespace app
