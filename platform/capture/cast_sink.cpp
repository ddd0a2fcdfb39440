// SPDX-License-Identifier: GPL-2.0-or-later
// The asciicast capture: the terminal's renderer in 24-bit colour with the common ANSI strings, so
// that any player shows the exact colours; one event a page, kept until the span's length is known
// for the header.
#include "platform/capture/cast_sink.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/terminal/screen_renderer.h"
#include "platform/terminal/terminal_style.h"

namespace platform {
namespace {

StyleCapabilities ansiStyles() {
  StyleCapabilities styles;
  styles.reset = "\x1b[0m";
  styles.blink = "\x1b[5m";
  styles.bold = "\x1b[1m";
  styles.setForeground = [](int colour) { return "\x1b[38;5;" + std::to_string(colour) + "m"; };
  styles.setBackground = [](int colour) { return "\x1b[48;5;" + std::to_string(colour) + "m"; };
  return styles;
}

CursorStrings ansiCursor() {
  CursorStrings cursor;
  cursor.moveTo = [](int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  };
  cursor.show = "\x1b[?25h";
  cursor.hide = "\x1b[?25l";
  return cursor;
}

class AsciicastSink final : public CastSink {
 public:
  explicit AsciicastSink(std::string path)
      : path_(std::move(path)),
        renderer_(AttributeStyle(ColourMode::kTrueColour, ansiStyles()), ansiCursor()) {}

  void picture(const CapturedPicture&, double) override {}
  void sound(std::span<const std::int16_t>) override {}

  void page(const console::TextPage& page,
            const console::CursorState& cursor,
            int,
            double seconds) override {
    // The terminal starts cleared with the cursor home, as the frontend leaves it before its first
    // page.
    std::string out = events_.empty() ? "\x1b[0m\x1b[H\x1b[2J" : "";
    renderer_.render(page, cursor, out);
    if (!out.empty()) events_.push_back({seconds, std::move(out)});
  }

  bool finish(double seconds, std::string& error) override {
    std::ofstream file(path_, std::ios::binary | std::ios::trunc);
    nlohmann::json header = {
        {"version", 2},        {"width", console::kColumns}, {"height", console::kRows},
        {"duration", seconds}, {"title", "Slivo"},           {"env", {{"TERM", "xterm-256color"}}},
    };
    file << header.dump() << '\n';
    for (const Event& event : events_)
      file << nlohmann::json::array({event.seconds, "o", event.bytes}).dump() << '\n';
    file.close();
    if (!file) error = "cannot write the file";
    return static_cast<bool>(file);
  }

 private:
  struct Event {
    double seconds;
    std::string bytes;
  };
  std::string path_;
  ScreenRenderer renderer_;
  std::vector<Event> events_;
};

}  // namespace

std::unique_ptr<CastSink> makeCastSink(const std::string& path) {
  return std::make_unique<AsciicastSink>(path);
}

}  // namespace platform
