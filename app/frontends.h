// SPDX-License-Identifier: GPL-2.0-or-later
// The program's frontends: the table of every one it knows, which of them this build has, and how
// each is opened. The choice among them is made from this table and nowhere else.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend.h"

namespace app {

struct Frontend {
  const char* name;                // as --frontend takes it
  const char* needs;               // what a build without it lacked, for the refusal
  platform::FrontendFactory open;  // null when this build does not have it
  bool printsPage;                 // prints the screen dump when the run ends
};

// Every frontend, in the order --version lists them.
std::span<const Frontend> frontends();

// The frontend named `name`, or null when there is none of that name.
const Frontend* findFrontend(std::string_view name);

// The names of the frontends this build has, in the table's order.
std::vector<std::string> builtFrontendNames();

}  // namespace app
