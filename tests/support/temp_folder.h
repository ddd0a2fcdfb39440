// SPDX-License-Identifier: GPL-2.0-or-later
// A folder of a test's own in the temporary folder ($TMPDIR, else /tmp), new and empty, removed
// with all it holds when it goes out of scope: whether the test passed, failed or stopped at an
// assertion, nothing of it is left behind.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace slivo_test {

class TempFolder {
 public:
  // `prefix` begins the folder's name, so that one left by a killed test says whose it was.
  explicit TempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ignored;  // a destructor has nobody to tell
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's path; empty if it could not be made.
  const std::string& path() const { return path_; }
  // The path of `name` in the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace slivo_test
