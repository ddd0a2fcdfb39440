// SPDX-License-Identifier: GPL-2.0-or-later
// A stream buffer that fails as a full disk does once its room is used up.
#pragma once

#include <cerrno>
#include <cstddef>
#include <streambuf>
#include <string>

namespace slivo_test {

// A disk with room for `room` bytes: a flush that would pass it fails as a full disk does, and
// keeps nothing of what it was to write.
class FullDisk final : public std::streambuf {
 public:
  explicit FullDisk(std::size_t room) : room_(room) {}
  std::string written;

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) pending_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    pending_.append(data, static_cast<std::size_t>(count));
    return count;
  }
  int sync() override {
    const bool fits = written.size() + pending_.size() <= room_;
    if (fits) written += pending_;
    pending_.clear();
    if (fits) return 0;
    errno = ENOSPC;
    return -1;
  }

 private:
  std::size_t room_;
  std::string pending_;
};

}  // namespace slivo_test
