// SPDX-License-Identifier: GPL-2.0-or-later
// The buffering of a recording's file: what is written is kept until the flush that ends each
// line, and then handed on in one piece, so that the file is cut, if at all, between lines.
#pragma once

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

}  // namespace platform
