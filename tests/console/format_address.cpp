// SPDX-License-Identifier: GPL-2.0-or-later
// Prints the error report's address of each FILE LINE pair given, one a line, as the console
// shows it: what where_test.py reads back through scripts/where.
#include <cstdio>
#include <cstdlib>

#include "console/error_report.h"

int main(int argc, char** argv) {
  if (argc % 2 != 1) {
    std::fputs("usage: slivo_format_address [FILE LINE]...\n", stderr);
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    const console::CallSite site{argv[i], std::atoi(argv[i + 1])};
    std::printf("%s\n", console::formatAddress(site).c_str());
  }
  return 0;
}
