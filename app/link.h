// SPDX-License-Identifier: GPL-2.0-or-later
// A game in a link: the browser page's address, then "#r=" and the recording deflated (raw
// deflate, no zlib header) and written in base64url without padding. The recording travels in the
// fragment, which a browser never sends to a server.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// What starts the recording in a link; any text holding it is taken for a link.
inline constexpr std::string_view kLinkMark = "#r=";
// A longer link is refused: browsers, mail and chat programs cut or refuse longer ones.
inline constexpr std::size_t kMaxLinkBytes = 32768;
// A link's recording that inflates past this is refused as soon as it does, so that a few bytes of
// link cannot take the memory.
inline constexpr std::size_t kMaxLinkedRecordingBytes = std::size_t{64} << 20;

// The alphabet A-Z a-z 0-9 - _, without padding.
std::string encodeBase64url(std::string_view bytes);
// Nothing for any other character ('=' included), a length that no encoding has, or unused bits
// that are not zero: a text has one encoding only.
std::optional<std::string> decodeBase64url(std::string_view text);

// Raw deflate at the best compression.
std::string deflateRaw(std::string_view bytes);

enum class Inflated : unsigned char { kDone, kMalformed, kTooLarge };
// Inflates `deflated`, which must hold one whole stream and nothing after it, into `out`; refuses
// with kTooLarge as soon as the output passes `limit`. `out` is empty unless kDone.
Inflated inflateRaw(std::string_view deflated, std::size_t limit, std::string& out);

bool isLink(std::string_view text);

// Why `address` cannot be the page of a link (one line, the address quoted), or nothing when it
// can: an http:// or https:// URL with a host, no fragment, no space or control byte.
std::optional<std::string> pageAddressFault(std::string_view address);

// The link to `page` carrying `recording`; nothing, with `error` set to a line, when it would be
// longer than kMaxLinkBytes.
std::optional<std::string> linkTo(std::string_view page,
                                  std::string_view recording,
                                  std::string& error);

// The text of the recording `link` carries, checked whole by the recording reader; nothing, with
// `error` set to one line naming "the link", when the fragment is not base64url, not deflate,
// inflates past kMaxLinkedRecordingBytes or is not a recording.
std::optional<std::string> recordingOfLink(std::string_view link, std::string& error);

// The link of the recording file at `path`, to `page`: nothing, with `error` set to one line, when
// the file cannot be read, is not a recording (its faulty line named) or makes too long a link.
std::optional<std::string> linkOfFile(const std::string& path,
                                      std::string_view page,
                                      std::string& error);

}  // namespace app
