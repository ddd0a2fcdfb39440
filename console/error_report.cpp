// SPDX-License-Identifier: GPL-2.0-or-later
// The address shown by the error reports.
#include "console/error_report.h"

#include <cstring>

namespace console {

std::uint16_t fileChecksum(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  // FNV-1a over the file's base name, folded to 16 bits.
  std::uint32_t hash = 2166136261u;
  for (const char* p = name; *p != '\0'; ++p) {
    hash ^= static_cast<unsigned char>(*p);
    hash *= 16777619u;
  }
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFu));
}

std::string formatAddress(const CallSite& site) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const unsigned segment = fileChecksum(site.file);
  const unsigned offset = static_cast<unsigned>(site.line) & 0xFFFFu;
  char out[9];
  out[4] = ':';
  for (int i = 0; i < 4; ++i) {
    out[3 - i] = kHex[(segment >> (4 * i)) & 0xF];
    out[8 - i] = kHex[(offset >> (4 * i)) & 0xF];
  }
  return std::string(out, sizeof out);
}

}  // namespace console
