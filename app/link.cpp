// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/link.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/recording/recording_reader.h"
#include "platform/shared/quoted_text.h"

namespace app {
namespace {

// Packs a recording's text into a web link and gets it back, from a file or from the link itself.
// Outward, linkOfFile reads and checks the file, then linkTo deflates it, encodes it and appends
// it to the page address. Inward, recordingOfLink undoes these steps in reverse and runs the same
// check on the text. Nothing is shared between calls: a failure comes back as an empty result with
// a line of text, to which linkOfFile adds the file's name.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The inverse of kAlphabet, so the two must change together: 'a' is at index 26 there and gives 26
// here. -1 marks a character outside the alphabet.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// The reader's line for a text that is not a whole recording, or nothing for one that is: the same
// reading a replay does, so that what is linked or replayed from a link is known good beforehand.
std::optional<std::string> recordingFault(const std::string& text) {
  platform::RecordingReader reader(std::make_unique<platform::TextSource>(text));
  if (reader.readHeader()) {
    // peek gives null at the end and at a fault alike, so the lines are drained first and failed()
    // then tells the two apart.
    while (reader.peek() != nullptr)
      reader.pop();
  }
  if (reader.failed()) return reader.error().text();
  return std::nullopt;
}

std::string tooLong(std::size_t bytes) {
  return "its link would be " + std::to_string(bytes) + " bytes, more than the " +
         std::to_string(kMaxLinkBytes) + " a link can carry; share the file itself";
}

}  // namespace

std::string encodeBase64url(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  auto at = [&bytes](std::size_t n) { return static_cast<unsigned char>(bytes[n]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    text += kAlphabet[(v >> 18) & 63];
    text += kAlphabet[(v >> 12) & 63];
    text += kAlphabet[(v >> 6) & 63];
    text += kAlphabet[v & 63];
  }
  // One byte left over makes two characters: "A" (65) gives 16 and 16, "QQ". Its last 4 bits are
  // zeros, which decodeBase64url insists on.
  if (bytes.size() - i == 1) {
    const unsigned v = at(i) << 16;
    text += kAlphabet[(v >> 18) & 63];
    text += kAlphabet[(v >> 12) & 63];
  } else if (bytes.size() - i == 2) {
    const unsigned v = (at(i) << 16) | (at(i + 1) << 8);
    text += kAlphabet[(v >> 18) & 63];
    text += kAlphabet[(v >> 12) & 63];
    text += kAlphabet[(v >> 6) & 63];
  }
  return text;
}

std::optional<std::string> decodeBase64url(std::string_view text) {
  // Whole groups have four characters, and a tail of one or two bytes has two or three; a single
  // one would carry 6 bits, less than a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() * 3 / 4);
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    const int value = sextet(c);
    if (value < 0) return std::nullopt;
    // Older bits shift out of the top harmlessly: only the lowest `count` are still unread, at
    // most 12 here. "QQ" makes 1040 with count 12; 1040 >> 4 is 65, "A", and the 4 bits left are
    // zero. "QR" would leave a 1 and is refused.
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  // The 2 or 4 bits left over belong to no byte: an encoder writes them as zeros.
  if ((bits & ((1u << count) - 1)) != 0) return std::nullopt;
  return bytes;
}

std::string deflateRaw(std::string_view bytes) {
  z_stream z{};
  // Window bits -15: a raw stream, as the browser's "deflate-raw" reads it.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // Room for the worst case, so that the single Z_FINISH call below can end the stream. The bound
  // depends on the settings, hence after deflateInit2.
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(status == Z_STREAM_END ? z.total_out : 0);
  deflateEnd(&z);
  return out;
}

Inflated inflateRaw(std::string_view deflated, std::size_t limit, std::string& out) {
  out.clear();
  if (deflated.size() > UINT_MAX) return Inflated::kMalformed;
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return Inflated::kMalformed;
  // Frees zlib's state on every return below.
  const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(&z, inflateEnd);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  z.avail_in = static_cast<uInt>(deflated.size());
  // A block at a time, each weighed against the limit before it is kept.
  std::array<char, 65536> block;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(block.data());
    z.avail_out = static_cast<uInt>(block.size());
    const int status = inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR only says that no progress was possible; the end of the loop decides whether
    // that means a cut stream.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
    const std::size_t got = block.size() - z.avail_out;
    // out never exceeds the limit, so the subtraction cannot wrap. Output of exactly `limit` bytes
    // passes.
    if (got > limit - out.size()) {
      out.clear();
      return Inflated::kTooLarge;
    }
    out.append(block.data(), got);
    if (status == Z_STREAM_END) {
      if (z.avail_in == 0) return Inflated::kDone;
      break;  // bytes after the stream
    }
    // Used-up input alone is not the end: a full block may leave output still inside zlib, so the
    // loop goes on until a round yields nothing.
    if (got == 0 && (status == Z_BUF_ERROR || z.avail_in == 0)) break;  // cut short
  }
  out.clear();
  return Inflated::kMalformed;
}

bool isLink(std::string_view text) {
  return text.find(kLinkMark) != std::string_view::npos;
}

std::optional<std::string> pageAddressFault(std::string_view address) {
  const std::string refusal =
      "--page takes an http:// or https:// address without a fragment, not " +
      platform::quoted(address);
  std::string_view rest;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (address.size() < scheme.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      const char c = address[i];
      same = same && (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == scheme[i];
    }
    // With no scheme matched, rest stays empty and the host check below refuses the address.
    if (same) rest = address.substr(scheme.size());
  }
  const std::size_t hostEnd = rest.find_first_of("/?");
  if (rest.substr(0, hostEnd).empty()) return refusal;
  for (char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    // A '#' in the page would start the fragment before kLinkMark does. Bytes outside ASCII are
    // refused as well.
    if (byte <= ' ' || byte >= 0x7F || c == '#') return refusal;
  }
  return std::nullopt;
}

std::optional<std::string> linkTo(std::string_view page,
                                  std::string_view recording,
                                  std::string& error) {
  std::string link =
      std::string(page) + std::string(kLinkMark) + encodeBase64url(deflateRaw(recording));
  // The page address counts too, so a longer one leaves less room for the recording.
  if (link.size() > kMaxLinkBytes) {
    error = tooLong(link.size());
    return std::nullopt;
  }
  return link;
}

std::optional<std::string> recordingOfLink(std::string_view link, std::string& error) {
  // The caller must have checked isLink first: the arithmetic relies on the mark being there. The
  // first mark counts.
  const std::string_view fragment = link.substr(link.find(kLinkMark) + kLinkMark.size());
  const std::optional<std::string> deflated = decodeBase64url(fragment);
  if (!deflated) {
    error = "the link: what follows #r= is not base64url (A-Z, a-z, 0-9, - and _, without padding)";
    return std::nullopt;
  }
  std::string text;
  switch (inflateRaw(*deflated, kMaxLinkedRecordingBytes, text)) {
    case Inflated::kDone:
      break;
    case Inflated::kMalformed:
      error = "the link: its recording is cut short or damaged (not a whole deflate stream)";
      return std::nullopt;
    case Inflated::kTooLarge:
      error = "the link: its recording inflates past " +
              std::to_string(kMaxLinkedRecordingBytes >> 20) + " MiB, more than any game holds";
      return std::nullopt;
  }
  if (auto fault = recordingFault(text)) {
    error = "the link holds no valid recording: " + *fault;
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> linkOfFile(const std::string& path,
                                      std::string_view page,
                                      std::string& error) {
  const std::string name = platform::quoted(path) + ": ";
  std::error_code ignored;
  // A path that cannot be examined counts as no folder here and goes on to the open below, which
  // reports it.
  if (std::filesystem::is_directory(path, ignored)) {
    error = name + "that is a folder, not a recording";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = name + "cannot open: " + std::strerror(errno);
    return std::nullopt;
  }
  // Read no further than a link's recording may inflate to: a longer file cannot be one.
  std::string text;
  std::array<char, 65536> block;
  // The last, short read fails yet still delivers bytes, which gcount shows: a file of 70000 bytes
  // comes as 65536 and then 4464.
  while (in.read(block.data(), block.size()) || in.gcount() > 0) {
    text.append(block.data(), static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxLinkedRecordingBytes) {
      error = name + "the recording is over " + std::to_string(kMaxLinkedRecordingBytes >> 20) +
              " MiB, too long for a link; share the file itself";
      return std::nullopt;
    }
  }
  // Reaching the end also sets the stream's fail state; only bad() means a read error.
  if (in.bad()) {
    error = name + "cannot read: " + std::strerror(errno);
    return std::nullopt;
  }
  if (auto fault = recordingFault(text)) {
    error = name + *fault;
    return std::nullopt;
  }
  auto link = linkTo(page, text, error);
  if (!link) error = name + error;
  return link;
}

}  // namespace app
