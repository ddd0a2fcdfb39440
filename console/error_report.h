// SPDX-License-Identifier: GPL-2.0-or-later
// The console's error reports and the one way the program ends.
#pragma once

#include <cstdint>
#include <string>

namespace console {

// Where a console service was called from; the error report shows it as its "address".
struct CallSite {
  const char* file = "";
  int line = 0;
  // Default argument of every service that can refuse its arguments, so the report names the
  // caller.
  static constexpr CallSite here(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return CallSite{file, line};
  }
};

// "XXXX:YYYY": a 16-bit checksum of the calling source file's name, then its line number, both in
// upper-case hexadecimal. `scripts/where XXXX:YYYY` finds the file and line in the source tree.
std::string formatAddress(const CallSite& site);
std::uint16_t fileChecksum(const char* path);

// Thrown by the end of the program: the stack unwinds, frontends restore what they changed, and the
// program ends with `status` (console/exit_status.h). runSession catches the game's end; the entry
// point catches a frontend that cannot start. `message` is printed on stderr once the display is
// handed back (an error report, "*Break", or a frontend's reason).
struct ProgramEnd {
  int status = 0;
  std::string message;
};

}  // namespace console
