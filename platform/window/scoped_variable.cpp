// SPDX-License-Identifier: GPL-2.0-or-later
// An environment variable set for a scope.
#include "platform/window/scoped_variable.h"

#include <cstdlib>

namespace platform::window {

ScopedVariable::ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
  if (!value) return;
  applied_ = true;
  if (const char* old = std::getenv(name)) before_ = old;
  setenv(name, value->c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
  if (!applied_) return;
  if (before_) {
    setenv(name_, before_->c_str(), 1);
  } else {
    unsetenv(name_);
  }
}

}  // namespace platform::window
