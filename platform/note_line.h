// SPDX-License-Identifier: GPL-2.0-or-later
// A line of the program's own (a hint, a replay's status) that a live frontend shows beside the
// page, never in it: the page the game sees, a recording, a dump and a check's hash stay the
// game's.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace platform {

// Owned by the caller of a frontend's factory and handed in as FrontendOptions::note; it must
// outlive the frontend. Everything happens on the thread that runs the session. Where each frontend
// puts the line is said in its header: the terminal on the row below the page, or on row 25 while
// the page keeps that row blank; the window in its title and in the border below the picture; the
// browser page in the bar of a recording watched (app/web_viewer.h).
// Headless shows none. Every key still reaches the game.
class NoteLine {
 public:
  // Shows `text` (UTF-8, one line, cut to the room there is) instead of the last; empty: none.
  // The attached frontend redraws at once. Keep it to ASCII: the window's title under the C
  // locale shows nothing else right.
  void set(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    if (changed_) changed_();
  }
  const std::string& text() const { return text_; }

  // For the frontend: `changed` is called after every set that changes the text, until detach.
  void attach(std::function<void()> changed) { changed_ = std::move(changed); }
  void detach() { changed_ = nullptr; }

 private:
  std::string text_;
  std::function<void()> changed_;
};

}  // namespace platform
