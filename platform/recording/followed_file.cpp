// SPDX-License-Identifier: GPL-2.0-or-later
// A recording file read as another program writes it. Apart from the reader, so that a build that
// never follows a file (the page) links none of the file calls.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/recording/recording_reader.h"

namespace platform {
namespace {

// How long a followed file is left between looks at it: short enough that a watcher keeps up and
// an end asked for meanwhile is taken at once, long enough to cost nothing.
constexpr int kFollowPauseMs = 50;

}  // namespace

std::unique_ptr<FollowedFile> FollowedFile::open(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<FollowedFile>(new FollowedFile(fd, path));
}

FollowedFile::FollowedFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
  struct stat status {};
  if (::fstat(fd_, &status) == 0) {
    regular_ = S_ISREG(status.st_mode);
    device_ = static_cast<std::uint64_t>(status.st_dev);
    inode_ = static_cast<std::uint64_t>(status.st_ino);
  }
}

FollowedFile::~FollowedFile() {
  ::close(fd_);
}

bool FollowedFile::pause() {
  if (stopped_) return false;
  if (keepWaiting_ && !keepWaiting_()) {
    stopped_ = true;
    return false;
  }
  ::poll(nullptr, 0, kFollowPauseMs);
  return true;
}

bool FollowedFile::stillTheSameFile() {
  struct stat own {};
  if (::fstat(fd_, &own) == 0 && own.st_size < offset_) {
    fault_ = "the file was cut while it was followed (" + std::to_string(offset_) +
             " bytes had been read, it now has " + std::to_string(own.st_size) + ")";
    return false;
  }
  struct stat there {};
  if (::stat(path_.c_str(), &there) != 0) {
    fault_ =
        std::string("the file was removed while it was followed (") + std::strerror(errno) + ")";
    return false;
  }
  if (static_cast<std::uint64_t>(there.st_dev) != device_ ||
      static_cast<std::uint64_t>(there.st_ino) != inode_) {
    fault_ = "the file was replaced by another while it was followed";
    return false;
  }
  return true;
}

FollowedFile::Got FollowedFile::read(char* data, std::size_t size, std::size_t& count) {
  count = 0;
  if (stopped_) return Got::kStopped;
  if (!fault_.empty()) return Got::kFault;
  for (;;) {
    if (!regular_ && following_) {
      // A pipe's read would block deaf to an end asked for: it is read only once it has data.
      pollfd ready{fd_, POLLIN, 0};
      const int n = ::poll(&ready, 1, kFollowPauseMs);
      if (n == 0) {
        if (!pause()) return Got::kStopped;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
    }
    const ssize_t n = ::read(fd_, data, size);
    if (n > 0) {
      offset_ += n;
      count = static_cast<std::size_t>(n);
      return Got::kData;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      fault_ = std::string("cannot read the file: ") + std::strerror(errno);
      return Got::kFault;
    }
    // The end of what is written so far; a pipe's end is its writer's close.
    if (!regular_) return Got::kEnd;
    if (!stillTheSameFile()) return Got::kFault;
    if (!following_) return Got::kEnd;
    if (!pause()) return Got::kStopped;
  }
}

}  // namespace platform
