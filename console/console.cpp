// SPDX-License-Identifier: GPL-2.0-or-later
// The console services: each operation's checks and effects, and the frame that paces them.
#include "console/console.h"

#include <cmath>

#include "console/line_editor.h"

namespace console {
namespace {

constexpr std::string_view kIllegal = "Illegal function call";

bool inRange(const std::optional<int>& value, int low, int high) {
  return !value || (*value >= low && *value <= high);
}

}  // namespace

Console::Console(Machine& machine, Pace pace)
    : machine_(machine), clock_(pace, machine.startTime().hundredths) {
  machine_.connectTones(tunes_);
}

Console::~Console() {
  machine_.disconnectTones();
}

Console::State Console::saveState() const {
  return State{screen_, keys_, joystick_, music_, clock_, random_, frame_};
}

void Console::restoreState(const State& state) {
  screen_ = state.screen;
  screen_.markChanged();
  keys_ = state.keys;
  joystick_ = state.joystick;
  music_ = state.music;
  clock_ = state.clock;
  random_ = state.random;
  frame_ = state.frame;
  endRequest_.reset();
  tunes_.clear();
  machine_.silence();
}

// --- Text screen ---

void Console::setTextMode() {
  // The page is the 80x25 colour text page from the start, so the mode does not change and the
  // screen is not cleared here.
}

void Console::setColors(std::optional<int> foreground,
                        std::optional<int> background,
                        std::optional<int> border,
                        CallSite site) {
  if (!inRange(foreground, 0, 31) || !inRange(background, 0, 15) || !inRange(border, 0, 15)) {
    errorReport(kIllegal, site);
  }
  if (foreground) screen_.setForeground(*foreground);
  if (background) screen_.setBackground(*background);
  if (border) screen_.setBorder(*border);
}

void Console::clearScreen() {
  screen_.clear();
}

void Console::hideKeyLine() {
  // The function-key legend is never shown by this console, so row 25 already belongs to the
  // program and there is nothing to blank.
}

void Console::moveCursor(int row, int column, CallSite site) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) errorReport(kIllegal, site);
  screen_.moveCursor(row, column);
}

void Console::printText(std::string_view text) {
  screen_.printText(text);
}

void Console::printLine(std::string_view text) {
  screen_.printText(text);
  screen_.newLine();
}

void Console::printNumber(std::int32_t value) {
  char digits[16];
  std::size_t n = sizeof digits;
  std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  digits[--n] = ' ';
  do {
    digits[--n] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  digits[--n] = value < 0 ? '-' : ' ';
  screen_.printText(std::string_view(digits + n, sizeof digits - n));
  screen_.newLine();
}

// --- Keyboard ---

std::string Console::pollKey() {
  frame();
  return keys_.take();
}

std::string Console::readLine(std::string_view prompt) {
  for (;;) {
    screen_.printText(prompt);
    screen_.printText("? ");
    LineEditor editor(screen_);
    screen_.showCursor(true);
    for (;;) {
      while (keys_.empty()) {
        presentIfChanged();
        machine_.waitInput(*this, frame_);
        honourEndRequest();
      }
      bool wantsBeep = false;
      const auto outcome = editor.handleKey(keys_.take(), wantsBeep);
      screen_.showInsertMode(editor.insertMode());
      if (wantsBeep) beep();
      if (outcome == LineEditor::Outcome::kEditing) continue;
      editor.moveToEnd();
      screen_.showCursor(false);
      screen_.showInsertMode(false);
      if (outcome == LineEditor::Outcome::kBreak) {
        screen_.newLine();
        screen_.printText("*Break");
        screen_.newLine();
        finish(true, 0, "*Break");
      }
      break;
    }
    screen_.newLine();
    LineAnswer answer = interpretLine(editor.line());
    if (!answer.redo) return answer.text;
    screen_.printText("?Redo from start");
    screen_.newLine();
  }
}

void Console::endProgram() {
  finish(true, 0, "");
}

// --- Joystick ---

int Console::readStick(int n, CallSite site) {
  if (n < 0 || n > 3) errorReport(kIllegal, site);
  if (n != 0) return joystick_.storedCount(n);
  frame();
  return joystick_.measure();
}

void Console::enableButtons() {
  joystick_.enableSampler();
}

int Console::buttonState(int n, CallSite site) {
  if (n < 0 || n > 7 || !joystick_.samplerOn()) errorReport(kIllegal, site);
  const int index = n / 2;
  const bool answer = n % 2 == 0 ? joystick_.takeLatch(index) : joystick_.isDown(index);
  return answer ? -1 : 0;
}

// --- Music ---

void Console::playTune(std::string_view music, CallSite site) {
  auto tones = parseMusic(music, music_);
  if (!tones) errorReport(kIllegal, site);
  queueTones(*tones);
  if (!music_.background) {
    // Foreground mode: the tune plays to its end before the program goes on.
    while (tunes_.queued() > 0)
      waitForTones();
  }
}

void Console::queueTones(const std::vector<Tone>& tones) {
  for (const Tone& tone : tones) {
    while (!tunes_.tryQueue(tone)) {
      machine_.tonesQueued();
      waitForTones();
    }
  }
  machine_.tonesQueued();
}

void Console::waitForTones() {
  machine_.waitForTones(tunes_);
  // An end asked for meanwhile drops the rest of the tune or beep: finish empties the queue.
  machine_.pollEnd(*this, frame_);
  honourEndRequest();
}

void Console::beep() {
  // About a tenth of a second of each tone.
  static const std::vector<Tone> kBeep = {Tone{1000, 58}, Tone{500, 58}};
  queueTones(kBeep);
}

// --- Clock ---

std::string Console::getClock() {
  return clock_.text(frame_);
}

void Console::setClock(std::string_view time, CallSite site) {
  auto hundredths = GameClock::parse(time);
  if (!hundredths) errorReport(kIllegal, site);
  clock_.set(*hundredths, frame_);
}

// --- Conversion ---

std::int16_t Console::toInt16(double value, CallSite site) {
  const double rounded = std::round(value);  // halves away from zero
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) errorReport("Overflow", site);
  return static_cast<std::int16_t>(rounded);
}

// --- Frames, input and the end ---

void Console::frame() {
  presentIfChanged();
  machine_.waitFrame();
  // The frame counts as played once its input is in: a replay that stops here has played frame_.
  machine_.pollInput(*this, frame_ + 1);
  honourEndRequest();
  ++frame_;
  joystick_.sample();
}

void Console::presentIfChanged() {
  if (screen_.takeChanged()) machine_.present(screen_.page(), screen_.cursor(), screen_.border());
}

void Console::honourEndRequest() {
  if (!endRequest_) return;
  EndRequest request = std::move(*endRequest_);
  endRequest_.reset();
  finish(request.kind == EndKind::kQuit, request.status, std::move(request.message));
}

void Console::errorReport(std::string_view what, const CallSite& site) {
  std::string message(what);
  message += " at address ";
  message += formatAddress(site);
  screen_.newLine();
  screen_.printText(message);
  screen_.newLine();
  // The display is left as it is, so the report stays readable; the frontend repeats it on stderr.
  finish(true, 0, std::move(message));
}

void Console::finish(bool newLine, int status, std::string message) {
  if (newLine) screen_.newLine();
  tunes_.clear();
  machine_.silence();
  throw ProgramEnd{status, std::move(message)};
}

void Console::keyTyped(std::string_view keyText) {
  keys_.push(keyText);
}

void Console::stickMoved(const StickCounts& counts) {
  joystick_.setPort(counts);
}

void Console::buttonChanged(int button, bool down) {
  if (button >= 1 && button <= kButtons) joystick_.setButton(button, down);
}

void Console::endRequested(EndKind kind, int status, std::string message) {
  if (!endRequest_) endRequest_ = EndRequest{kind, status, std::move(message)};
}

}  // namespace console
