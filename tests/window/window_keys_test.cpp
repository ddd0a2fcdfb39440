// SPDX-License-Identifier: GPL-2.0-or-later
// The window's text input: the same UTF-8 rule as the terminal's, so no typed text becomes a key
// nobody typed.
#include "platform/window/window_keys.h"

#include <gtest/gtest.h>

#include "tests/support/log_sink.h"

namespace {

TEST(WindowKeys, TextInputDropsOverlongFormsSurrogatesAndControls) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"letters and a code page 437 character", "H\xC3\xA9", {"key H", "key \\x82"}},
      {"overlong Enter", "\xC0\x8DH", {"key H"}},
      {"overlong NUL, three bytes", "\xE0\x80\x80", {}},
      {"overlong Ctrl-C", "\xC0\x83G", {"key G"}},
      {"a surrogate",
       "\xED\xA0\x80"
       "F",
       {"key F"}},
      {"a control character",
       "\x1B"
       "F",
       {"key F"}},
      {"cut off at the end", "F\xE2\x94", {"key F"}},
      {"no code page 437 character", "\xE2\x82\xAC", {}},
  };
  for (const Case& c : cases) {
    slivo_test::LogSink sink;
    platform::window::typeText(c.text, sink);
    EXPECT_EQ(sink.take(), c.keys) << c.name;
  }
}

}  // namespace

namespace platform::window {
namespace {

// Print Screen is the window's screenshot, with any modifier (Alt with it is SysRq, Ctrl with it
// is no letter): the game is given no key for it.
TEST(WindowKeys, PrintScreenGivesNoKey) {
  const Uint16 modifiers[] = {KMOD_NONE, KMOD_LCTRL, KMOD_LALT, KMOD_LSHIFT, KMOD_NUM};
  for (const Uint16 mod : modifiers) {
    SDL_Keysym key{};
    key.sym = SDLK_PRINTSCREEN;
    key.scancode = SDL_SCANCODE_PRINTSCREEN;
    key.mod = mod;
    EXPECT_EQ(keyWithoutText(key), "") << mod;
  }
}

}  // namespace
}  // namespace platform::window
