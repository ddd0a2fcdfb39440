// SPDX-License-Identifier: GPL-2.0-or-later
// An environment variable set for a scope (the span of SDL's start), as it was again after it.
#pragma once

#include <optional>
#include <string>

namespace platform::window {

class ScopedVariable {
 public:
  // Sets `name` to `value` while it lives; does nothing when `value` is empty.
  ScopedVariable(const char* name, std::optional<std::string> value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool applied_ = false;
  std::optional<std::string> before_;
};

}  // namespace platform::window
