// SPDX-License-Identifier: GPL-2.0-or-later
// The window frontend under SDL's offscreen video driver: the picture read back from its renderer,
// keys pushed into SDL's event queue, the geometry, and the refusal without a window system.
#include "platform/window/window_frontend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "console/error_report.h"
#include "platform/devices.h"
#include "platform/frontend.h"
#include "platform/vga/font_8x16.h"
#include "platform/vga/sharp_scaler.h"
#include "platform/vga/text_renderer.h"
#include "platform/window/note_band.h"

namespace platform::window {
namespace {

struct RecordingSink final : console::InputSink {
  std::vector<std::string> keys;
  std::optional<int> endStatus;
  void keyTyped(std::string_view keyText) override { keys.emplace_back(keyText); }
  void stickMoved(const console::StickCounts&) override {}
  void buttonChanged(int, bool) override {}
  void endRequested(console::EndKind, int status, std::string) override {
    if (!endStatus) endStatus = status;
  }
};

FrontendOptions quietOptions() {
  FrontendOptions options;
  options.devices.sound = false;
  options.openDevices = platform::kChosenDevices;
  return options;
}

console::TextPage samplePage() {
  console::TextPage page;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      page.at(row, column) = {static_cast<std::uint8_t>(row * 7 + column),
                              static_cast<std::uint8_t>((row + column) & 0x7F)};
    }
  }
  page.at(1, 1) = {0xDB, 0x0C};  // a full block in light red
  page.at(20, 30) = {0xC4, 0x70};
  return page;
}

TEST(WindowFrontend, ShowsEachPageAsTheVgaRendererDrawsIt) {
  FrontendOptions options = quietOptions();
  options.window.squarePixels = true;
  options.window.integerScale = true;
  auto machine = openWindow(options);

  // A page, then changes the window must not miss: two rows, a visible cursor that then moves, a
  // blinking cell, the border.
  struct Step {
    console::TextPage page;
    console::CursorState cursor;
    int border;
    std::uint32_t borderRgb;
  };
  std::vector<Step> steps;
  steps.push_back({samplePage(), {}, 1, 0x0000AA});
  steps.push_back(steps.back());
  steps.back().page.at(5, 7) = {'X', 0x4E};
  steps.back().page.at(25, 80) = {0xB1, 0x3A};
  steps.back().cursor = {12, 40, true};
  steps.push_back(steps.back());
  steps.back().cursor = {3, 3, true};
  steps.back().page.at(20, 1) = {0xDB, 0x8D};
  steps.back().border = 4;
  steps.back().borderRgb = 0xAA0000;

  for (std::size_t step = 0; step < steps.size(); ++step) {
    const Step& s = steps[step];
    machine->present(s.page, s.cursor, s.border);
    const Capture shot = captureWindow(*machine);
    const int scale = shot.text.width / vga::kTextWidth;
    ASSERT_GE(scale, 1);
    ASSERT_EQ(shot.text.width, vga::kTextWidth * scale);
    ASSERT_EQ(shot.text.height, vga::kTextHeight * scale);

    std::vector<std::uint32_t> expected(vga::kTextWidth * vga::kTextHeight);
    vga::Target target;
    target.pixels = expected.data();
    vga::render(s.page, s.cursor, s.border, shot.blink, target);
    int wrong = 0;
    for (int y = 0; y < vga::kTextHeight; ++y) {
      for (int x = 0; x < vga::kTextWidth; ++x) {
        const std::uint32_t want =
            expected[static_cast<std::size_t>(y * vga::kTextWidth + x)] & 0xFFFFFF;
        wrong += shot.at(shot.text.x + x * scale + scale / 2,
                         shot.text.y + y * scale + scale / 2) != want;
      }
    }
    EXPECT_EQ(wrong, 0) << "step " << step;
    // The border colour all around.
    EXPECT_EQ(shot.at(0, 0), s.borderRgb) << "step " << step;
    EXPECT_EQ(shot.at(shot.width - 1, shot.height - 1), s.borderRgb);
    EXPECT_EQ(shot.at(shot.text.x - 1, shot.text.y + 10), s.borderRgb);
    EXPECT_EQ(shot.at(shot.text.x + 10, shot.text.y + shot.text.height), s.borderRgb);
  }
}

// At the default shape the window is a fractional size: what it shows is the rendered page scaled
// by the sharp scaler, after a first page and after a few changed cells alike.
TEST(WindowFrontend, ShowsThePageSharplyScaledAtAFractionalSize) {
  auto machine = openWindow(quietOptions());
  console::TextPage page = samplePage();
  for (int step = 0; step < 3; ++step) {
    if (step == 1) page.at(7, 33) = {'W', 0x1E};
    if (step == 2) page.at(24, 2) = {0xB0, 0x4F};
    machine->present(page, console::CursorState{}, 3);
    const Capture shot = captureWindow(*machine);
    ASSERT_NE(shot.text.width % vga::kTextWidth, 0);  // not a whole multiple

    std::vector<std::uint32_t> rendered(vga::kTextWidth * vga::kTextHeight);
    vga::Target target;
    target.pixels = rendered.data();
    vga::render(page, console::CursorState{}, 3, shot.blink, target);
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(shot.text.width) *
                                        static_cast<std::size_t>(shot.text.height));
    vga::SharpScaler(vga::kTextWidth, vga::kTextHeight, shot.text.width, shot.text.height)
        .scale(rendered.data(), vga::kTextWidth, {0, vga::kTextHeight}, expected.data(),
               shot.text.width);
    int wrong = 0;
    for (int y = 0; y < shot.text.height; ++y) {
      for (int x = 0; x < shot.text.width; ++x) {
        wrong += shot.at(shot.text.x + x, shot.text.y + y) !=
                 (expected[static_cast<std::size_t>(y * shot.text.width + x)] & 0xFFFFFF);
      }
    }
    EXPECT_EQ(wrong, 0) << "step " << step;
    EXPECT_EQ(shot.at(shot.text.x - 1, shot.text.y), 0x00AAAAu);  // the border beside it
  }
}

TEST(WindowFrontend, KeepsThePeriodShapeByDefault) {
  auto machine = openWindow(quietOptions());
  const console::TextPage page = samplePage();
  machine->present(page, console::CursorState{}, 7);
  const Capture shot = captureWindow(*machine);
  // 720x400 shown as 4:3.
  EXPECT_NEAR(shot.text.height * 4.0 / 3.0, shot.text.width, 2.0);
  const double cellWidth = shot.text.width / 80.0;
  const double cellHeight = shot.text.height / 25.0;
  EXPECT_EQ(shot.at(shot.text.x + static_cast<int>(cellWidth / 2),
                    shot.text.y + static_cast<int>(cellHeight / 2)),
            0xFF5555u);
  EXPECT_EQ(shot.at(1, 1), 0xAAAAAAu);
}

// The text area's pixels that differ from the page as the VGA renderer draws it, sharply scaled.
int wrongTextPixels(const Capture& shot, const console::TextPage& page, int border) {
  std::vector<std::uint32_t> rendered(vga::kTextWidth * vga::kTextHeight);
  vga::Target target;
  target.pixels = rendered.data();
  vga::render(page, console::CursorState{}, border, shot.blink, target);
  std::vector<std::uint32_t> expected(static_cast<std::size_t>(shot.text.width) *
                                      static_cast<std::size_t>(shot.text.height));
  vga::SharpScaler(vga::kTextWidth, vga::kTextHeight, shot.text.width, shot.text.height)
      .scale(rendered.data(), vga::kTextWidth, {0, vga::kTextHeight}, expected.data(),
             shot.text.width);
  int wrong = 0;
  for (int y = 0; y < shot.text.height; ++y) {
    for (int x = 0; x < shot.text.width; ++x) {
      wrong += shot.at(shot.text.x + x, shot.text.y + y) !=
               (expected[static_cast<std::size_t>(y * shot.text.width + x)] & 0xFFFFFF);
    }
  }
  return wrong;
}

// The note goes into the border below the picture, drawn as the band is, and nowhere else: the
// text area stays the page's, whatever the border colour (light or dark) and the page do.
TEST(WindowFrontend, ShowsItsNoteInTheBorderBelowThePictureOnly) {
  NoteLine note;
  FrontendOptions options = quietOptions();
  options.note = &note;
  auto machine = openWindow(options);
  console::TextPage page = samplePage();
  const std::string hint = "N Enter: keys \u00b7 F G H steer";
  struct Step {
    const char* what;
    std::string note;
    int border;
    bool changePage;
  };
  const Step steps[] = {
      {"a note on a light border", hint, 7, false},
      {"the page changes under it", hint, 7, true},
      {"a dark border", hint, 1, false},
      {"another note", "Q at SEI MORTO ends", 1, false},
      {"no note", "", 1, false},
  };
  for (const Step& step : steps) {
    if (step.changePage) page.at(25, 40) = {'Z', 0x1F};
    note.set(step.note);
    machine->present(page, console::CursorState{}, step.border);
    const Capture shot = captureWindow(*machine);
    EXPECT_EQ(wrongTextPixels(shot, page, step.border), 0) << step.what;

    const std::uint32_t borderRgb = vga::kPalette[static_cast<std::size_t>(step.border)];
    const Rect band = noteBandArea(shot.width, shot.height, shot.text);
    ASSERT_GT(band.height, 0) << step.what;
    EXPECT_GE(band.y, shot.text.y + shot.text.height) << step.what;
    EXPECT_LE(band.y + band.height, shot.height) << step.what;
    const std::vector<std::uint32_t> expected = scaledNoteBand(step.note, step.border, band);
    int inked = 0;
    int wrong = 0;
    for (int y = 0; y < band.height; ++y) {
      for (int x = 0; x < band.width; ++x) {
        const std::uint32_t pixel = shot.at(band.x + x, band.y + y);
        inked += pixel != borderRgb;
        wrong += pixel != (expected[static_cast<std::size_t>(y * band.width + x)] & 0xFFFFFF);
      }
    }
    EXPECT_EQ(wrong, 0) << step.what;
    if (step.note.empty()) {
      EXPECT_EQ(inked, 0) << step.what;
    } else {
      EXPECT_GT(inked, band.width) << step.what;  // letters, not a stray pixel
    }
    // The rest of the border keeps its colour.
    EXPECT_EQ(shot.at(0, 0), borderRgb) << step.what;
    EXPECT_EQ(shot.at(shot.text.x - 1, shot.text.y + 10), borderRgb) << step.what;
    EXPECT_EQ(shot.at(shot.width / 2, shot.text.y - 1), borderRgb) << step.what;
  }
}

TEST(NoteBand, ContrastsWithTheBorderAndCentresItsText) {
  struct Case {
    int border;
    std::uint32_t ink;
  };
  const Case cases[] = {{0, 0xFFFFFF}, {1, 0xFFFFFF},  {8, 0xFFFFFF},
                        {7, 0x000000}, {14, 0x000000}, {15, 0x000000}};
  for (const Case& c : cases) {
    // A full block: every pixel of its 8x16 cell inked.
    const std::vector<std::uint32_t> band = drawNoteBand("\u2588", c.border);
    const int left = (kNoteBandWidth - vga::kGlyphWidth) / 2;
    const std::uint32_t paper = vga::kPalette[static_cast<std::size_t>(c.border)];
    auto at = [&](int x, int y) {
      return band[static_cast<std::size_t>(y * kNoteBandWidth + x)] & 0xFFFFFF;
    };
    EXPECT_EQ(at(left, 0), c.ink) << c.border;
    EXPECT_EQ(at(left + 7, 15), c.ink) << c.border;
    EXPECT_EQ(at(left - 1, 8), paper) << c.border;
    EXPECT_EQ(at(left + 8, 8), paper) << c.border;
  }
  // Longer than the band: cut at its edges, never wrapped.
  const std::vector<std::uint32_t> wide = drawNoteBand(std::string(200, '\xDB'), 0);
  EXPECT_EQ(wide.size(), static_cast<std::size_t>(kNoteBandWidth * kNoteBandHeight));
}

TEST(WindowFrontend, TurnsKeysIntoWhatPollKeyReturns) {
  auto machine = openWindow(quietOptions());
  auto key = [](SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
  };
  auto text = [](const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
    SDL_PushEvent(&event);
  };
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    std::string expected;
  };
  using std::string_literals::operator""s;
  const Case cases[] = {
      {SDLK_UP, KMOD_NONE, "\0\x48"s},        {SDLK_DOWN, KMOD_NONE, "\0\x50"s},
      {SDLK_LEFT, KMOD_NONE, "\0\x4B"s},      {SDLK_RIGHT, KMOD_NONE, "\0\x4D"s},
      {SDLK_HOME, KMOD_NONE, "\0\x47"s},      {SDLK_END, KMOD_NONE, "\0\x4F"s},
      {SDLK_PAGEUP, KMOD_NONE, "\0\x49"s},    {SDLK_PAGEDOWN, KMOD_NONE, "\0\x51"s},
      {SDLK_INSERT, KMOD_NONE, "\0\x52"s},    {SDLK_DELETE, KMOD_NONE, "\0\x53"s},
      {SDLK_F1, KMOD_NONE, "\0\x3B"s},        {SDLK_F10, KMOD_NONE, "\0\x44"s},
      {SDLK_F11, KMOD_NONE, "\0\x85"s},       {SDLK_F12, KMOD_NONE, "\0\x86"s},
      {SDLK_END, KMOD_LCTRL, "\0\x75"s},      {SDLK_RETURN, KMOD_NONE, "\r"},
      {SDLK_KP_ENTER, KMOD_NONE, "\r"},       {SDLK_BACKSPACE, KMOD_NONE, "\b"},
      {SDLK_ESCAPE, KMOD_NONE, "\x1b"},       {SDLK_TAB, KMOD_NONE, "\t"},
      {SDLK_c, KMOD_LCTRL, "\x03"},           {SDLK_KP_8, KMOD_NONE, "\0\x48"s},
      {SDLK_KP_PERIOD, KMOD_NONE, "\0\x53"s},
  };
  for (const Case& c : cases) {
    key(c.sym, c.mod);
    RecordingSink sink;
    machine->pollInput(sink, 1);
    EXPECT_EQ(sink.keys, std::vector<std::string>{c.expected}) << SDL_GetKeyName(c.sym);
  }

  // Keys that give characters arrive as text; their own key presses add nothing.
  key(SDLK_h);
  text("H");
  key(SDLK_KP_8, KMOD_NUM);
  text("8");
  text("\xC3\xA9\xE2\x82\xAC\xE2\x96\x84");  // é, € (no code page 437 code), ▄
  RecordingSink typed;
  machine->pollInput(typed, 2);
  EXPECT_EQ(typed.keys, (std::vector<std::string>{"H", "8", "\x82", "\xDC"}));

  // Alt+Enter switches full screen and is no key.
  key(SDLK_RETURN, KMOD_LALT);
  RecordingSink toggled;
  machine->pollInput(toggled, 3);
  EXPECT_TRUE(toggled.keys.empty());
  key(SDLK_RETURN, KMOD_LALT);
  machine->pollInput(toggled, 4);
  EXPECT_TRUE(toggled.keys.empty());
  EXPECT_FALSE(toggled.endStatus);
}

TEST(WindowFrontend, ClosingTheWindowEndsTheProgramWithStatusZero) {
  auto machine = openWindow(quietOptions());
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
  // The line editor's wait ends on it as well as a frame does.
  RecordingSink sink;
  machine->waitInput(sink, 0);
  EXPECT_EQ(sink.endStatus, 0);
}

// The surface and SDL's software renderer both draw on the processor: neither may bring in an
// OpenGL (on machines without a graphics driver a software one, with dozens of threads).
TEST(WindowFrontend, LoadsNoOpenGl) {
  auto machine = openWindow(quietOptions());
  machine->present(samplePage(), {}, 1);
  std::ifstream maps("/proc/self/maps");
  ASSERT_TRUE(maps.is_open());
  std::string line;
  while (std::getline(maps, line)) {
    for (const char* library : {"libGL", "libEGL", "libGLES", "swrast", "libLLVM"})
      EXPECT_EQ(line.find(library), std::string::npos) << line;
  }
}

TEST(WindowFrontend, RefusesWithoutAWindowSystem) {
  struct SavedVariable {
    const char* name;
    std::optional<std::string> value;
  };
  std::vector<SavedVariable> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    unsetenv(name);
  }
  try {
    openWindow(quietOptions());
    ADD_FAILURE() << "a window opened";
  } catch (const console::ProgramEnd& end) {
    EXPECT_EQ(end.status, 2);
    EXPECT_NE(end.message.find("DISPLAY"), std::string::npos);
    EXPECT_EQ(end.message.find('\n'), std::string::npos);
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  for (const auto& variable : saved) {
    if (variable.value) setenv(variable.name, variable.value->c_str(), 1);
  }
}

TEST(WindowGeometry, FitsTheTextAreaIntoAnyOutput) {
  struct Case {
    int width, height;
    bool square, integer;
    Rect expected;
  };
  const Case cases[] = {
      {756, 432, true, false, {18, 16, 720, 400}},        // the picture at scale 1
      {1512, 864, true, true, {36, 32, 1440, 800}},       // twice
      {1600, 900, true, true, {80, 50, 1440, 800}},       // twice, with room left over
      {756, 583, false, false, {18, 21, 720, 540}},       // 4:3
      {2268, 1750, false, true, {67, 75, 2133, 1600}},    // 4 high, 4:3 wide
      {756, 583, false, true, {111, 91, 533, 400}},       // once high, 4:3 wide
      {1920, 1080, false, true, {426, 140, 1067, 800}},   // twice high on a wide screen
      {1920, 1080, false, false, {293, 40, 1333, 1000}},  // a wide screen: pillarbox
      {300, 200, true, true, {7, 20, 286, 159}},          // not even once: fitted
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textArea(c.width, c.height, c.square, c.integer), c.expected)
        << c.width << "x" << c.height;
  }
}

TEST(WindowGeometry, OpensAsLargeAsNineTenthsOfTheScreenAllow) {
  struct Case {
    int width, height;
    bool square, integer;
    Rect expected;
  };
  const Case cases[] = {
      {1920, 1080, false, false, {0, 0, 1260, 972}},  // the height limits
      {1280, 1024, false, false, {0, 0, 1152, 889}},  // the width limits
      {3840, 2160, false, false, {0, 0, 2520, 1944}}, {640, 480, false, false, {0, 0, 560, 432}},
      {3840, 2160, true, true, {0, 0, 3024, 1728}},  // four times each way
      {1280, 1024, false, true, {0, 0, 1121, 864}},  // twice high, 4:3 wide
  };
  for (const Case& c : cases) {
    const Rect size = initialWindowSize(c.width, c.height, c.square, c.integer);
    EXPECT_EQ(size, c.expected) << c.width << "x" << c.height;
    // The window shows the text area at the shape, and with whole scales at the scale, chosen.
    const Rect text = textArea(size.width, size.height, c.square, c.integer);
    EXPECT_NEAR(text.width * 1.0 / text.height, c.square ? 1.8 : 4.0 / 3.0, 0.003)
        << c.width << "x" << c.height;
    if (c.integer) {
      EXPECT_EQ(text.height % vga::kTextHeight, 0) << c.width << "x" << c.height;
      EXPECT_EQ(text.height * kPictureHeight / vga::kTextHeight, size.height);
    }
  }
}

}  // namespace
}  // namespace platform::window

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--renderer=software")
      setenv("SDL_RENDER_DRIVER", "software", 1);
  }
  return RUN_ALL_TESTS();
}
