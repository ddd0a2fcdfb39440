// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal frontend: terminal modes, resizing, suspending, and the frame pace.
#include "platform/terminal/terminal_frontend.h"
#include "platform/terminal/terminal_factory.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iostream>

#include "console/error_report.h"
#include "console/exit_status.h"
#include "platform/shared/quoted_text.h"
#include "platform/shared/time_of_day.h"
#include "platform/shared/utf8.h"
#include "platform/terminal/shown_rows.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminfo.h"

namespace platform {
namespace {

constexpr int kEscapeDelayMs = 50;
constexpr int kStatusTerminalLost =
    console::exitStatusForSignal(SIGHUP);  // as if the terminal had hung up
constexpr std::size_t kMaxQueuedKeys = 64;
// The pads are read, not waited on: while the line editor waits, they are looked at this often.
constexpr auto kPadInterval = std::chrono::milliseconds(20);
constexpr std::string_view kBreak = "\x03";  // Ctrl-C in raw mode

[[noreturn]] void cannotStart(const std::string& why) {
  throw console::ProgramEnd{console::kExitRefused, "slivo: " + why};
}

}  // namespace

TerminalFrontend::TerminalFrontend(const FrontendOptions& options)
    : decoder_(escapeDelayFromEnvironment(std::getenv("ESCDELAY"), kEscapeDelayMs)),
      pacer_(options.pace.frameSeconds()),
      breakStops_(options.breakStops) {
  // Check everything before changing anything, so that a refusal leaves the terminal untouched.
  if (!isatty(in_) || !isatty(out_))
    cannotStart("the game needs a terminal: standard input and output must both be one");
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') cannotStart("TERM is not set, so the terminal is unknown");
  if (std::strcmp(term, "dumb") == 0) cannotStart("this terminal (TERM=dumb) cannot show the game");
  std::string problem;
  terminfo_ = Terminfo::load(term, out_, problem);
  if (!terminfo_) {
    if (problem == "unknown") problem = "the terminal type " + quoted(term) + " is unknown";
    cannotStart(problem);
  }
  const Terminfo& ti = *terminfo_;
  if (ti.text("cup").empty() || ti.text("clear").empty())
    cannotStart("this terminal (TERM=" + quoted(term) + ") cannot place its cursor");

  const ColourMode mode =
      chooseColourMode(std::getenv("COLORTERM"), ti.number("colors"), std::getenv("NO_COLOR"));
  StyleCapabilities styles{ti.text("sgr0"), ti.text("blink"), ti.text("bold"),
                           [&ti](int colour) { return ti.format("setaf", colour); },
                           [&ti](int colour) { return ti.format("setab", colour); }};
  const bool colours = !ti.text("setaf").empty() && !ti.text("setab").empty();
  renderer_ = std::make_unique<ScreenRenderer>(
      AttributeStyle(colours || mode == ColourMode::kTrueColour ? mode : ColourMode::kNone, styles),
      CursorStrings{[this](int row, int column) { return terminfo_->format("cup", row, column); },
                    ti.text("cnorm"), ti.text("civis")});
  hide_ = ti.text("civis");
  clear_ = styles.reset + ti.text("clear");
  lastCellScrolls_ = ti.flag("am") && !ti.flag("xenl");
  const std::string alternate = ti.text("smcup");
  enter_ = alternate + hide_;
  // Without an alternate screen the shell's screen cannot come back; leave it cleared instead.
  leave_ = styles.reset + ti.text("cnorm") + (alternate.empty() ? clear_ : ti.text("rmcup"));

  deviceOptions_ = options.devices;

  termios found{};
  tcgetattr(in_, &found);
  found_ = found;
  signals_ = std::make_unique<TerminalSignals>(in_, out_, found, leave_);

  enterModes();
  updateSize();
  redraw();
  note_ = options.note;
  if (note_) note_->attach([this] { show(); });
}

TerminalFrontend::~TerminalFrontend() {
  if (note_) note_->detach();
  leaveModes();
  signals_.reset();
  for (const std::string& warning : warnings_)
    std::cerr << warning << '\n';
}

// Raw mode: every byte reaches the program (Ctrl-C, Ctrl-S, Ctrl-Z included), nothing is echoed
// or translated.
void TerminalFrontend::enterModes() {
  termios raw = found_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(in_, TCSADRAIN, &raw);
  modesChanged_ = true;
  signals_->setModesChanged(true);
  terminalLost_ = false;
  // Written with the redraw that always follows, in one piece.
  entering_ = true;
}

void TerminalFrontend::leaveModes() {
  if (!modesChanged_) return;
  write(leave_);
  tcsetattr(in_, TCSADRAIN, &found_);
  modesChanged_ = false;
  signals_->setModesChanged(false);
}

// Ctrl-Z, or SIGTSTP from outside: the shell gets its terminal back, and the program stops until
// it is continued. No frame passes meanwhile.
void TerminalFrontend::suspend() {
  leaveModes();
  signals_->stopJob();
  if (const int s = signals_->endSignal())
    return requestEnd(console::exitStatusForSignal(s), "");  // kill %1: just end
  enterModes();
  updateSize();
  redraw();
  pacer_.restartAt(Clock::now());
}

void TerminalFrontend::updateSize() {
  winsize size{};
  if (ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    width_ = size.ws_col;
    height_ = size.ws_row;
  }
  updateFit();
}

void TerminalFrontend::updateFit() {
  int rows = shownRows(width_, height_, page_, cursor_);
  tooSmall_ = rows == 0;
  if (tooSmall_) return;
  const bool haveNote = note_ != nullptr && !note_->text().empty();
  noteRow_ = haveNote ? noteRow(width_, height_, page_, cursor_) : 0;
  // On row 25 the note stands in for the page's blank row.
  if (noteRow_ == console::kRows) rows = console::kRows - 1;
  renderer_->setRows(rows);
  renderer_->setSkipLastCell(lastCellScrolls_ && width_ == console::kColumns && height_ == rows);
}

void TerminalFrontend::redraw() {
  frame_ = entering_ ? enter_ + clear_ : clear_;
  entering_ = false;
  renderer_->invalidate();
  noteShownRow_ = 0;  // the screen is cleared
  noteShown_.clear();
  if (tooSmall_) {
    std::string notice =
        "needs 80x25, this terminal is " + std::to_string(width_) + "x" + std::to_string(height_);
    if (notice.size() > static_cast<std::size_t>(width_))
      notice.resize(static_cast<std::size_t>(width_));
    frame_ += hide_ + notice;
  } else if (havePage_) {
    drawNote(frame_);
    renderer_->render(page_, cursor_, frame_);
  }
  write(frame_);
}

void TerminalFrontend::drawNote(std::string& out) {
  const std::string text = noteRow_ != 0 ? note_->text() : std::string();
  if (noteRow_ == noteShownRow_ && text == noteShown_) return;
  const auto room = static_cast<std::size_t>(width_ - 1);  // the last cell may scroll
  // A note that moved off row 26 leaves blanks there; off row 25, the renderer, drawing 25 rows
  // again, puts the page's cells back.
  if (noteShownRow_ > console::kRows && noteShownRow_ != noteRow_) {
    out += terminfo_->format("cup", noteShownRow_ - 1, 0) + renderer_->style().reset();
    out.append(room, ' ');
  }
  if (noteRow_ != 0) {
    out += terminfo_->format("cup", noteRow_ - 1, 0) + renderer_->style().reset();
    std::size_t columns = 0;
    std::string_view rest = text;
    while (!rest.empty() && columns < room) {
      const Utf8Step step = decodeUtf8(rest);
      if (step.length == 0) break;
      if (step.codePoint && *step.codePoint >= 0x20) {
        out.append(rest.substr(0, step.length));
        ++columns;
      }
      rest.remove_prefix(step.length);
    }
    out.append(room - columns, ' ');  // over what a longer note left
  }
  noteShownRow_ = noteRow_;
  noteShown_ = text;
  renderer_->lostTrack();
}

void TerminalFrontend::write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size() && !terminalLost_) {
    const ssize_t n = ::write(out_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      // Someone made the terminal non-blocking; wait for room rather than spin.
      pollfd room{out_, POLLOUT, 0};
      poll(&room, 1, 100);
    } else if (n == 0 || errno != EINTR) {
      terminalLost_ = true;
      requestEnd(kStatusTerminalLost, "");
    }
  }
}

// Sound and gamepads open once the first page is out, so that their start-up (an audio server, a
// device scan) does not hold up the first picture.
void TerminalFrontend::openDevices() {
  if (tones_) return;
  std::string warning;
  tones_ = openToneOutput(deviceOptions_, warning);
  if (!warning.empty()) warnings_.push_back(warning);
  gamepads_ = openGamepads(deviceOptions_, warning);
  if (!warning.empty()) warnings_.push_back(warning);
  if (toneSource_ != nullptr) tones_->connect(*toneSource_);
}

void TerminalFrontend::connectTones(console::ToneSource& tones) {
  toneSource_ = &tones;
  if (tones_) tones_->connect(tones);
}

void TerminalFrontend::disconnectTones() {
  toneSource_ = nullptr;
  if (tones_) tones_->disconnect();
}

console::TimeOfDay TerminalFrontend::startTime() {
  return localTimeOfDay();
}

void TerminalFrontend::present(const console::TextPage& page,
                               const console::CursorState& cursor,
                               int) {
  // The terminal has no border; the page is kept for redraws after a resize or a suspension.
  page_ = page;
  cursor_ = cursor;
  havePage_ = true;
  show();
  openDevices();
}

void TerminalFrontend::show() {
  if (terminalLost_ || !havePage_) return;
  // At 80x24 the page itself decides: the size notice the moment its bottom row holds anything.
  const bool wasTooSmall = tooSmall_;
  updateFit();
  if (tooSmall_ != wasTooSmall) redraw();
  if (tooSmall_) return;
  frame_.clear();
  drawNote(frame_);
  renderer_->render(page_, cursor_, frame_);
  if (!frame_.empty()) write(frame_);
}

// The pace's deadlines come from the shared FramePacer; a pause (too small, suspended) holds it.
void TerminalFrontend::waitFrame() {
  waitedSincePoll_ = true;
  deadline_ = pacer_.next(Clock::now());
  // In a replay a Break ends the frame at once, however long it was to last (a slow replay's frame
  // may last minutes): it stops the replay. In play it is a key, read at the frame's end.
  while (!end_ && !(breakStops_ && std::find(keys_.begin(), keys_.end(), kBreak) != keys_.end())) {
    if (tooSmall_) {
      waitEvents(std::nullopt);
      if (!tooSmall_) deadline_ = pacer_.resumeAt(Clock::now());
      continue;
    }
    if (Clock::now() >= deadline_) return waitEvents(Clock::now());  // late: still read input
    waitEvents(deadline_);
  }
}

void TerminalFrontend::pollInput(console::InputSink& sink, std::int64_t) {
  if (!waitedSincePoll_) waitEvents(Clock::now());
  waitedSincePoll_ = false;
  std::vector<DecodedKey> keys;
  decoder_.expire(nowMs(), keys);
  handleKeys(keys);
  deliver(sink);
  openDevices();
  gamepads_->poll(sink);
}

void TerminalFrontend::waitInput(console::InputSink& sink, std::int64_t) {
  openDevices();
  for (;;) {
    const bool keys = deliver(sink);
    // A pad answers only what can be seen: on a terminal too small it types nothing, as keys do.
    bool padKeys = false;
    if (tooSmall_) {
      gamepads_->poll(sink);
    } else {
      padKeys = gamepads_->pollQuestion(sink);
    }
    if (keys || padKeys) return;
    waitEvents(Clock::now() + kPadInterval);
  }
}

void TerminalFrontend::tonesQueued() {
  openDevices();
  tones_->tonesQueued();
}

void TerminalFrontend::waitForTones(console::ToneSource& tones) {
  openDevices();
  tones_->waitForTones(tones);
}

void TerminalFrontend::pollEnd(console::InputSink& sink, std::int64_t) {
  // The keys read here wait for the next pollInput or waitInput; only the way out goes now.
  waitEvents(Clock::now());
  if (end_) {
    sink.endRequested(console::EndKind::kQuit, end_->status, end_->message);
    return;
  }
  if (!breakStops_) return;
  const auto found = std::find(keys_.begin(), keys_.end(), kBreak);
  if (found == keys_.end()) return;
  keys_.erase(found);
  sink.keyTyped(kBreak);
}

void TerminalFrontend::silence() {
  openDevices();
  tones_->silence();
}

bool TerminalFrontend::deliver(console::InputSink& sink) {
  const bool any = !keys_.empty() || end_;
  for (const std::string& key : keys_)
    sink.keyTyped(key);
  keys_.clear();
  if (end_) sink.endRequested(console::EndKind::kQuit, end_->status, end_->message);
  return any;
}

void TerminalFrontend::waitEvents(std::optional<Clock::time_point> until) {
  pollfd fds[2] = {{signals_->wakeFd(), POLLIN, 0}, {in_, POLLIN, 0}};
  const nfds_t count = terminalLost_ ? 1 : 2;
  // A pending escape sequence must be decided when its delay runs out.
  if (const auto escape = decoder_.deadlineMs()) {
    const auto at = Clock::time_point(std::chrono::milliseconds(*escape));
    if (!until || at < *until) until = at;
  }
  timespec timeout{};
  timespec* timeoutPointer = nullptr;
  if (until) {
    const auto left = std::max(Clock::duration::zero(), *until - Clock::now());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
    timeout.tv_nsec = static_cast<long>(ns % 1000000000);
    timeoutPointer = &timeout;
  }
  const int ready = ppoll(fds, count, timeoutPointer, nullptr);
  if (ready > 0 && (fds[0].revents & POLLIN)) signals_->drainWake();
  handleSignals();
  if (ready > 0 && count > 1 && fds[1].revents != 0) readTerminal();
  std::vector<DecodedKey> keys;
  decoder_.expire(nowMs(), keys);
  handleKeys(keys);
}

void TerminalFrontend::readTerminal() {
  char bytes[4096];
  const ssize_t n = ::read(in_, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    // End of input or an I/O error: the terminal is gone, and is never polled again.
    terminalLost_ = true;
    requestEnd(kStatusTerminalLost, "");
    return;
  }
  std::vector<DecodedKey> keys;
  decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), nowMs(), keys);
  handleKeys(keys);
}

void TerminalFrontend::handleKeys(std::vector<DecodedKey>& keys) {
  for (DecodedKey& key : keys) {
    if (key.kind == DecodedKey::Kind::kSuspend) {
      suspend();
    } else if (tooSmall_) {
      // Nothing can be seen, so nothing typed counts, except the way out.
      if (key.text == kBreak) requestEnd(console::exitStatusForSignal(SIGINT), "");
    } else if (keys_.size() < kMaxQueuedKeys || key.text == kBreak) {
      // However many keys wait, a Break gets through.
      keys_.push_back(std::move(key.text));
    }
  }
  keys.clear();
}

void TerminalFrontend::handleSignals() {
  if (const int signal = signals_->endSignal())
    requestEnd(console::exitStatusForSignal(signal), "");
  if (signals_->takeStopRequest()) suspend();
  if (signals_->takeContinued()) {
    // Stopped and continued from outside: the shell may have changed the modes meanwhile.
    modesChanged_ = false;
    enterModes();
    updateSize();
    redraw();
    pacer_.restartAt(Clock::now());
  }
  if (signals_->takeResized()) {
    updateSize();
    redraw();
  }
}

void TerminalFrontend::requestEnd(int status, std::string message) {
  if (!end_) end_ = EndRequest{status, std::move(message)};
}

std::int64_t TerminalFrontend::nowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

std::unique_ptr<console::Machine> makeTerminalFrontend(const FrontendOptions& options) {
  // Typed and shown text is UTF-8 on any terminal of today; the numeric locale stays "C".
  std::setlocale(LC_CTYPE, "");
  return std::make_unique<TerminalFrontend>(options);
}

}  // namespace platform
