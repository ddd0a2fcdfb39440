// SPDX-License-Identifier: GPL-2.0-or-later
// The buffering of a recording's file: what is written is kept until the flush that ends each
// line, and then handed on in one piece, so that the file is cut, if at all, between lines.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>

namespace platform {

class FlushedLines : public std::streambuf {
 protected:
  // Writes out what was kept since the last flush (perhaps nothing): false when it could not be
  // written whole, with the reason in errno.
  virtual bool writeOut(std::string_view text) = 0;

  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) pending_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    pending_.append(data, static_cast<std::size_t>(count));
    return count;
  }
  // What failed is dropped with what succeeded: the next flush hands on only what came after.
  int sync() override {
    const bool written = writeOut(pending_);
    const int reason = errno;
    pending_.clear();
    errno = reason;
    return written ? 0 : -1;
  }

 private:
  std::string pending_;
};

// Writes `text` to `fd` whole, after the `whole` bytes of whole lines the file holds. 0 when it was
// written (and `whole` counts it too); else the reason (errno, ENOSPC for a write that took
// nothing), with what the failed write left of it cut off again where the file can be cut, or
// ENOENT for a file deleted under the program, which takes writes and keeps nothing.
inline int appendWholeLines(int fd, std::string_view text, off_t& whole) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      const int reason = n < 0 ? errno : ENOSPC;
      if (done > 0 && ::ftruncate(fd, whole) != 0) {
        // Not a regular file: the cut line stays, and the reader leaves it out.
      }
      return reason;
    }
  }
  whole += static_cast<off_t>(done);
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 0) return ENOENT;
  return 0;
}

}  // namespace platform
