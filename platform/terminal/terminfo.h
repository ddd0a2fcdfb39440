// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal's description from the terminfo database, behind a small interface, so that the
// database's many macros stay in one file.
#pragma once

#include <memory>
#include <string>

namespace platform {

class Terminfo {
 public:
  // Loads the description of `term` for the terminal on `fd`. On failure returns null and sets
  // `problem` to one line for the user; nothing on the terminal is changed either way.
  static std::unique_ptr<Terminfo> load(const char* term, int fd, std::string& problem);
  ~Terminfo();
  Terminfo(const Terminfo&) = delete;
  Terminfo& operator=(const Terminfo&) = delete;

  // A string capability by its terminfo name; empty when the terminal lacks it.
  std::string text(const char* name) const;
  // A string capability with one or two numeric parameters filled in; empty when absent.
  std::string format(const char* name, int first, int second = 0) const;
  // A numeric capability; -1 when absent.
  int number(const char* name) const;
  bool flag(const char* name) const;

 private:
  struct State;
  explicit Terminfo(State* state) : state_(state) {}
  State* state_;
};

}  // namespace platform
