// SPDX-License-Identifier: GPL-2.0-or-later
// The window's keyboard: SDL's key presses and text input as the keys pollKey returns.
#include "platform/window/window_keys.h"

#include "console/scan_codes.h"
#include "platform/shared/cp437.h"
#include "platform/shared/utf8.h"

namespace platform::window {

using console::scan::keyText;

std::string keyWithoutText(const SDL_Keysym& key) {
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  const bool alt = (key.mod & KMOD_ALT) != 0;
  const bool numLock = (key.mod & KMOD_NUM) != 0;
  // Print Screen is the window's screenshot, with any modifier: the game never saw the key.
  if (key.sym == SDLK_PRINTSCREEN) return {};
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "\r";
    case SDLK_BACKSPACE:
      return "\b";
    case SDLK_ESCAPE:
      return "\x1b";
    case SDLK_TAB:
      return "\t";
    case SDLK_UP:
      return keyText(console::scan::kUp);
    case SDLK_DOWN:
      return keyText(console::scan::kDown);
    case SDLK_LEFT:
      return keyText(console::scan::kLeft);
    case SDLK_RIGHT:
      return keyText(console::scan::kRight);
    case SDLK_HOME:
      return keyText(console::scan::kHome);
    case SDLK_END:
      return keyText(ctrl ? console::scan::kCtrlEnd : console::scan::kEnd);
    case SDLK_PAGEUP:
      return keyText(console::scan::kPageUp);
    case SDLK_PAGEDOWN:
      return keyText(console::scan::kPageDown);
    case SDLK_INSERT:
      return keyText(console::scan::kInsert);
    case SDLK_DELETE:
      return keyText(console::scan::kDelete);
    case SDLK_F11:
      return keyText(console::scan::kF11);
    case SDLK_F12:
      return keyText(console::scan::kF12);
    default:
      break;
  }
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10)
    return keyText(static_cast<std::uint8_t>(console::scan::kF1 + (key.sym - SDLK_F1)));
  if (!numLock) {
    // Without Num Lock the keypad is the PC's cursor pad; with it, its digits arrive as text.
    switch (key.sym) {
      case SDLK_KP_8:
        return keyText(console::scan::kUp);
      case SDLK_KP_2:
        return keyText(console::scan::kDown);
      case SDLK_KP_4:
        return keyText(console::scan::kLeft);
      case SDLK_KP_6:
        return keyText(console::scan::kRight);
      case SDLK_KP_7:
        return keyText(console::scan::kHome);
      case SDLK_KP_1:
        return keyText(ctrl ? console::scan::kCtrlEnd : console::scan::kEnd);
      case SDLK_KP_9:
        return keyText(console::scan::kPageUp);
      case SDLK_KP_3:
        return keyText(console::scan::kPageDown);
      case SDLK_KP_0:
        return keyText(console::scan::kInsert);
      case SDLK_KP_PERIOD:
        return keyText(console::scan::kDelete);
      default:
        break;
    }
  }
  if (ctrl && !alt && key.sym >= SDLK_a && key.sym <= SDLK_z) {
    return std::string(1, static_cast<char>(key.sym - SDLK_a + 1));
  }
  return {};
}

void typeText(std::string_view text, console::InputSink& sink) {
  while (!text.empty()) {
    const Utf8Step step = decodeUtf8(text);
    if (step.length == 0) return;  // cut off at the end: no character
    text.remove_prefix(step.length);
    // Control characters come with their key press instead.
    if (!step.codePoint || *step.codePoint < 0x20 || *step.codePoint == 0x7F) continue;
    if (auto code = unicodeToCp437(*step.codePoint)) {
      sink.keyTyped(std::string(1, static_cast<char>(*code)));
    }
  }
}

}  // namespace platform::window
