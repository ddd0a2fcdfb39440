// SPDX-License-Identifier: GPL-2.0-or-later
// The fingerprint of a text page that a recording's check lines hold.
#pragma once

#include <cstdint>
#include <string>

#include "console/text_page.h"

namespace platform {

// FNV-1a, 64 bits, over the 4000 bytes of the page: code then attribute of each cell, row by row.
std::uint64_t pageHash(const console::TextPage& page);

// 16 upper-case hex digits.
std::string hashText(std::uint64_t hash);

}  // namespace platform
