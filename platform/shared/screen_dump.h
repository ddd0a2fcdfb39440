// SPDX-License-Identifier: GPL-2.0-or-later
// The screen dump that a headless replay prints when it ends.
#pragma once

#include <string>

#include "console/text_page.h"

namespace platform {

// 25 lines of the rows' glyphs in UTF-8 (codes 0 and 32 as a space), a line "--", 25 lines of the
// attributes as 160 upper-case hex digits, then "cursor ROW COL" (1-based); every line ends in \n.
std::string screenDump(const console::TextPage& page, const console::CursorState& cursor);

}  // namespace platform
