// SPDX-License-Identifier: GPL-2.0-or-later
// Terminfo access through ncurses' low-level library (setupterm, tigetstr, tiparm).
#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

#include <cstring>

namespace platform {
namespace {

// Removes padding requests ("$<5>", "$<2*/>"): a terminal emulator needs no delays, and a
// written "$<" would show as text.
std::string withoutPadding(const char* value) {
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' || *end == '/')
        ++end;
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

}  // namespace

struct Terminfo::State {
  TERMINAL* terminal = nullptr;
};

std::unique_ptr<Terminfo> Terminfo::load(const char* term, int fd, std::string& problem) {
  // No entry can have a name longer than a file name; the library would say it found no database.
  if (std::strlen(term) > 255) {
    problem = "unknown";
    return nullptr;
  }
  int result = 0;
  if (setupterm(term, fd, &result) != OK) {
    problem = result == -1 ? "the terminfo database cannot be found" : "unknown";
    return nullptr;
  }
  return std::unique_ptr<Terminfo>(new Terminfo(new State{cur_term}));
}

Terminfo::~Terminfo() {
  if (state_->terminal != nullptr) del_curterm(state_->terminal);
  delete state_;
}

std::string Terminfo::text(const char* name) const {
  set_curterm(state_->terminal);
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return withoutPadding(value);
}

std::string Terminfo::format(const char* name, int first, int second) const {
  const std::string pattern = text(name);
  if (pattern.empty()) return {};
  const char* value = tiparm(pattern.c_str(), first, second);
  return value != nullptr ? withoutPadding(value) : std::string();
}

int Terminfo::number(const char* name) const {
  set_curterm(state_->terminal);
  const int value = tigetnum(name);
  return value < 0 ? -1 : value;
}

bool Terminfo::flag(const char* name) const {
  set_curterm(state_->terminal);
  return tigetflag(name) > 0;
}

}  // namespace platform
