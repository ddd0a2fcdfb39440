// SPDX-License-Identifier: GPL-2.0-or-later
// The one assertion of the fuzz targets: it holds in every build type and aborts, so that libFuzzer
// saves the input and the corpus driver fails.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)
