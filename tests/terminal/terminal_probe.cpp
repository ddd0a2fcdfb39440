// SPDX-License-Identifier: GPL-2.0-or-later
// A small program that drives the terminal frontend without the game, for end-to-end tests of the
// frontend itself: it shows the frame count and the keys typed, and ends on q (status 0).
//
//   slivo_terminal_probe [--speed N]      r: wait for keys as the line editor does, cursor shown
//                                          b: blank the bottom row, or fill it again
//                                          q: end;  k: abort (a fatal signal)
//   slivo_terminal_probe --console-error  the console services over the frontend; e: a call with
//                                          a bad argument, so an error report ends the program
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "console/console.h"
#include "console/error_report.h"
#include "platform/frontend.h"
#include "platform/terminal/terminal_factory.h"

namespace {

class ProbeSink final : public console::InputSink {
 public:
  void keyTyped(std::string_view key) override { keys += std::string(key); }
  void stickMoved(const console::StickCounts&) override {}
  void buttonChanged(int, bool) override {}
  void endRequested(console::EndKind, int status, std::string message) override {
    if (!end) end = console::ProgramEnd{status, std::move(message)};
  }
  std::string keys;
  std::optional<console::ProgramEnd> end;
};

void write(console::TextPage& page,
           int row,
           int column,
           const std::string& text,
           std::uint8_t attr) {
  for (char c : text) {
    if (column > console::kColumns) break;
    page.at(row, column++) = console::Cell{static_cast<std::uint8_t>(c), attr};
  }
}

std::string hex(const std::string& keys) {
  std::string out;
  char buffer[4];
  for (char c : keys) {
    std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned char>(c));
    out += buffer;
  }
  return out;
}

int run(const platform::FrontendOptions& options) {
  auto machine = platform::makeTerminalFrontend(options);
  console::TextPage page;
  auto fillBottomRow = [&page](bool blank) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const auto code = static_cast<std::uint8_t>(blank ? ' ' : 176 + column % 3);
      page.at(25, column) = console::Cell{code, 0x1E};
    }
  };
  bool bottomBlank = false;
  fillBottomRow(bottomBlank);
  write(page, 3, 1, "PROBE \xDB\xB3\xBA", 0x0C);
  ProbeSink sink;
  std::string seen;
  std::int64_t frame = 0;
  bool lineMode = false;
  try {
    for (;;) {
      write(page, 1, 1, "frame " + std::to_string(frame), 0x07);
      write(page, 2, 1, "keys " + hex(seen.substr(seen.size() > 20 ? seen.size() - 20 : 0)), 0x0A);
      console::CursorState cursor{13, 39, lineMode};
      machine->present(page, cursor, 0);
      if (lineMode) {
        machine->waitInput(sink, frame);
      } else {
        machine->waitFrame();
        machine->pollInput(sink, ++frame);
      }
      if (sink.end) throw *sink.end;
      for (char c : sink.keys) {
        if (c == 'q') throw console::ProgramEnd{0, ""};
        if (c == 'k') std::abort();
        if (c == 'r') lineMode = !lineMode;
        if (c == 'b') fillBottomRow(bottomBlank = !bottomBlank);
      }
      seen += sink.keys;
      sink.keys.clear();
    }
  } catch (const console::ProgramEnd& end) {
    machine.reset();
    if (!end.message.empty()) std::cerr << end.message << '\n';
    std::cout << "probe ended at frame " << frame << " keys " << hex(seen) << std::endl;
    return end.status;
  }
}

// The game never makes an error report, so this is how one reaches a terminal: through the console,
// as the entry point would see it.
int runConsole(const platform::FrontendOptions& options) {
  auto machine = platform::makeTerminalFrontend(options);
  try {
    console::Console console(*machine, options.pace);
    console.setColors(12, 1);
    console.moveCursor(3, 1);
    console.printText("PROBE CONSOLE");
    while (console.pollKey() != "e") {
    }
    console.setColors(32);  // foreground 0..31 only
  } catch (const console::ProgramEnd& end) {
    machine.reset();
    if (!end.message.empty()) std::cerr << end.message << '\n';
    return end.status;
  }
  return 1;  // not reached: the report ends the program
}

}  // namespace

int main(int argc, char** argv) {
  platform::FrontendOptions options;
  bool consoleError = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--speed" && i + 1 < argc) {
      options.pace = console::Pace::perSecond(std::atof(argv[++i]));
    } else if (argument == "--console-error") {
      consoleError = true;
    } else {
      std::cerr << "slivo_terminal_probe: unknown argument " << argument << '\n';
      return 2;
    }
  }
  options.devices.sound = false;
  try {
    return consoleError ? runConsole(options) : run(options);
  } catch (const console::ProgramEnd& end) {
    std::cerr << end.message << '\n';
    return end.status;
  }
}
