// SPDX-License-Identifier: GPL-2.0-or-later
// Print Screen in the window: where the file goes, its name, and its writing.
#include "platform/window/window_screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "platform/vga/png_writer.h"

namespace platform::window {
namespace {

// Turns a captured picture into a PNG file on disk, in steps that share no state. The folder comes
// from the desktop's setting or the home folder, the file name from a local time, and the picture
// is encoded wholly in memory before a file is created, so a failed encoding leaves nothing
// behind. Failures while encoding, opening, writing or closing come back as an empty result with
// the reason in error.
bool isFolder(const std::string& path) {
  struct stat status {};
  return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The first line `command` prints, without its newline; empty when it cannot be run.
std::string firstLineOf(const char* command) {
  FILE* pipe = ::popen(command, "r");
  if (pipe == nullptr) return {};
  std::string line;
  char buffer[4096];
  if (std::fgets(buffer, sizeof buffer, pipe) != nullptr) line = buffer;
  ::pclose(pipe);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.pop_back();
  return line;
}

}  // namespace

std::string picturesFolder() {
  const char* home = std::getenv("HOME");
  const std::string homeFolder = home != nullptr ? home : "";
  const std::string named = firstLineOf("xdg-user-dir PICTURES 2>/dev/null");
  // The second comparison is for a HOME that ends in a slash: with HOME=/home/u/ and the answer
  // /home/u, only named + "/" equals it, and the home folder itself is passed over.
  if (isFolder(named) && named != homeFolder && named + "/" != homeFolder) return named;
  if (isFolder(homeFolder + "/Pictures")) return homeFolder + "/Pictures";
  return ".";
}

std::string screenshotName(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char name[64];
  std::strftime(name, sizeof name, "slivo-%Y%m%d-%H%M%S", &local);
  return name;
}

std::optional<std::string> saveScreenshot(const Capture& shot,
                                          const std::string& folder,
                                          std::time_t when,
                                          std::string& error) {
  std::string png;
  try {
    // The window's pixels carry no alpha: the picture is opaque.
    std::vector<std::uint32_t> pixels(shot.pixels);
    for (std::uint32_t& pixel : pixels)
      pixel |= 0xFF000000u;
    png = vga::encodePng(shot.width, shot.height, pixels);
  } catch (const std::exception& e) {
    error = e.what();
    return std::nullopt;
  }
  const std::string base = folder + "/" + screenshotName(when);
  for (int number = 0; number < 1000; ++number) {
    std::string path = base;
    if (number != 0) path += '-' + std::to_string(number);
    path += ".png";
    // O_EXCL makes the test for an existing file and the creation one step. Only a taken name
    // moves on to the next number, up to -999; another error ends the search, since a new name
    // would not cure it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = path + ": " + std::strerror(errno);
      return std::nullopt;
    }
    std::size_t done = 0;
    while (done < png.size()) {
      const ssize_t n = ::write(fd, png.data() + done, png.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // close() can change errno, so the value left by the write loop is kept first. A short file
    // reports that value; a complete one whose close failed reports close's own.
    const int reason = errno;
    if (::close(fd) != 0 || done < png.size()) {
      error = path + ": " + std::strerror(done < png.size() ? reason : errno);
      ::unlink(path.c_str());
      return std::nullopt;
    }
    return path;
  }
  error = base + ".png: too many of that name";
  return std::nullopt;
}

}  // namespace platform::window
