// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the program's icon at one size as a PNG file, for the build's hicolor icons.
//
// Usage: slivo_make_icon SIZE FILE
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "console/exit_status.h"
#include "platform/vga/icon.h"
#ifdef SLIVO_STORED_PNG
// The browser build runs this under node, where there is no libpng: it squeezes the file after.
#include "tools/stored_png.h"
#define SLIVO_ENCODE_PNG tools::encodeStoredPng
#else
#include "platform/vga/png_writer.h"
#define SLIVO_ENCODE_PNG platform::vga::encodePng
#endif

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: slivo_make_icon SIZE FILE\n";
    return console::kExitRefused;
  }
  char* end = nullptr;
  const long size = std::strtol(argv[1], &end, 10);
  if (*argv[1] == '\0' || *end != '\0' || size < 1 || size > platform::vga::kMaxIconSize) {
    std::cerr << "slivo_make_icon: SIZE must be 1.." << platform::vga::kMaxIconSize << ", not '"
              << argv[1] << "'\n";
    return console::kExitRefused;
  }
  const int side = static_cast<int>(size);
  const std::string png = SLIVO_ENCODE_PNG(side, side, platform::vga::drawIcon(side));
  const std::string file = argv[2];
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    out.close();
    if (out) return 0;
  }
  std::cerr << "slivo_make_icon: " << file << ": cannot write\n";
  std::remove(file.c_str());  // no half-written icon for the build to take as done
  return 1;
}
