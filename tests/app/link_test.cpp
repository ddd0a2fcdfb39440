// SPDX-License-Identifier: GPL-2.0-or-later
// A game in a link: the base64url and deflate it is made of, the golden recordings through it and
// back, and every link or page that is refused.
#include "app/link.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/generated_recording.h"
#include "tests/support/temp_folder.h"

namespace {

using app::Inflated;

// Takes a recording through its link form and back: raw deflate, then base64url, then a page
// address with "#r=" before it. The tests climb from the bottom layer up: the encoding alone, the
// inflation alone, whole links, then the checks on the file, the page address and the mark. Small
// helpers build what the refusals need, above all streams that inflate to huge sizes, and linkOf
// joins the parts without any of the checks linkTo makes. Refusals are matched by the start or a
// part of their message.
constexpr const char* kPage = "https://example.org/play/";

// Binary mode keeps the bytes exactly as stored, without newline translation. A file that cannot
// be opened gives an empty string.
std::string sourceFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `zeros` zero bytes as one raw deflate stream, made a block at a time so that the test itself
// never holds them.
std::string deflatedZeros(std::size_t zeros) {
  // Zeroed allocator fields make zlib use its own allocator.
  z_stream z{};
  // Negative window bits select raw deflate, with neither zlib header nor checksum, over a 32 KiB
  // window.
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // Never written to, so the same zero block serves as input in each round.
  std::array<unsigned char, 1 << 16> in{};
  std::array<unsigned char, 1 << 16> out{};
  std::string deflated;
  std::size_t left = zeros;
  for (;;) {
    // For 65537 zeros the first round takes 65536 and leaves 1, and the second takes that 1 and
    // finishes. For no zeros at all, the single round takes 0 bytes and still writes a complete,
    // empty stream.
    const std::size_t take = std::min(left, in.size());
    left -= take;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(take);
    // Z_FINISH goes with the last block of input; given earlier, it would end the stream too soon.
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      status = deflate(&z, flush);
      // What deflate left unused is subtracted, so only the bytes this call wrote are appended. A
      // completely filled buffer may mean more is pending, hence the inner loop.
      deflated.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (flush == Z_FINISH) {
      EXPECT_EQ(status, Z_STREAM_END);
      break;
    }
  }
  deflateEnd(&z);
  return deflated;
}

// Sets no limit on length and does not look at the contents, so damaged, oversized or meaningless
// streams can be put in a link that linkTo would refuse.
std::string linkOf(const std::string& deflated) {
  return std::string(kPage) + "#r=" + app::encodeBase64url(deflated);
}

TEST(LinkTest, Base64urlEncodesEveryLengthAndBothOfItsOwnCharacters) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // The text "fo" is 01100110 01101111, cut into sixes as 011001, 100110 and 1111 padded to
  // 111100: 25, 38 and 60, which are Z, m and 8.
  const std::vector<Case> cases = {
      {"", ""},
      {"f", "Zg"},      // one byte left: two characters
      {"fo", "Zm8"},    // two bytes left: three
      {"foo", "Zm9v"},  // none left
      {"foob", "Zm9vYg"},
      {"\xFB\xFF", "-_8"},  // 62 and 63 are - and _, where base64 has + and /
      {"\xFF\xFF\xFF", "____"},
      {std::string("\0\0\0", 3), "AAAA"},
      {"\x3E\xFB\xEF", "Pvvv"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::encodeBase64url(c.bytes), c.text) << c.text;
    EXPECT_EQ(app::decodeBase64url(c.text), c.bytes) << c.text;
  }
  // Every byte value, at every length mod 3, comes back.
  std::string all;
  for (int i = 0; i < 256; ++i)
    all += static_cast<char>(i);
  // Dropping 0, 1 or 2 bytes from the front leaves 256, 255 or 254, which are 1, 0 and 2 mod 3.
  // The first round holds all the byte values.
  for (std::size_t cut = 0; cut < 3; ++cut) {
    const std::string bytes = all.substr(cut);
    EXPECT_EQ(app::decodeBase64url(app::encodeBase64url(bytes)), bytes) << cut;
  }
}

TEST(LinkTest, Base64urlRefusesWhatNoEncodingGives) {
  // Each byte string has just one accepted text. In "Zh" the h is 33, 100001, whose last four bits
  // belong to no byte and must be zero, so only "Zg" stands for "f". The last case gives its
  // length explicitly, or the literal would end at its zero byte.
  for (const std::string& text : std::vector<std::string>{
           "Zg==",    // padding
           "Zm8=",    // padding
           "Zm9v+w",  // base64's own characters
           "Zm9v/w",
           "Zm 9v",         // a space
           "Zm9v\n",        // a newline
           "Z",             // one character carries no byte
           "Zm9vY",         // nor does a fifth
           "Zh",            // bits left over that are not zero
           "Zm9",           // (Zm8 is "fo")
           "Zm9v\xC3\xA9",  // not ASCII
           std::string("Zm\0v", 4),
       }) {
    EXPECT_FALSE(app::decodeBase64url(text).has_value()) << text;
  }
}

TEST(LinkTest, InflateGivesBackWhatWasDeflatedAndRefusesTheRest) {
  const std::string text = "slivo-recording 1\nclock 12:00:00.00\nkey 0 N\nkey 0 \\r\nend 10\n";
  const std::string deflated = app::deflateRaw(text);
  std::string out;
  EXPECT_EQ(app::inflateRaw(deflated, 1 << 20, out), Inflated::kDone);
  EXPECT_EQ(out, text);
  // Empty text still deflates to a few bytes of stream, unlike the empty input refused below, and
  // a limit of 0 is enough for it. It also shows that the text from the call before is replaced.
  EXPECT_EQ(app::inflateRaw(app::deflateRaw(""), 0, out), Inflated::kDone);
  EXPECT_EQ(out, "");

  struct Case {
    const char* what;
    std::string deflated;
    std::size_t limit;
    Inflated expected;
  };
  // The limit counts inflated bytes and is inclusive: text.size() passes, one less is too large.
  // In the reserved block case the low bits of 0xFF say last block, type 3, which deflate does not
  // define. Input left after the final block is refused too, not ignored.
  const std::vector<Case> cases = {
      {"nothing", "", 1 << 20, Inflated::kMalformed},
      {"cut short", deflated.substr(0, deflated.size() - 3), 1 << 20, Inflated::kMalformed},
      {"cut after the first byte", deflated.substr(0, 1), 1 << 20, Inflated::kMalformed},
      {"bytes after the stream", deflated + "x", 1 << 20, Inflated::kMalformed},
      {"a reserved block type", "\xFF\xFF\xFF", 1 << 20, Inflated::kMalformed},
      {"a zlib header", std::string("\x78\xDA") + deflated, 1 << 20, Inflated::kMalformed},
      {"one byte over the limit", deflated, text.size() - 1, Inflated::kTooLarge},
      {"exactly the limit", deflated, text.size(), Inflated::kDone},
      {"a megabyte of zeros under a small limit", deflatedZeros(1 << 20), 1000,
       Inflated::kTooLarge},
  };
  for (const Case& c : cases) {
    // Stale contents show that a refusal empties the output, so no partly inflated text reaches a
    // caller.
    out = "left over";
    EXPECT_EQ(app::inflateRaw(c.deflated, c.limit, out), c.expected) << c.what;
    if (c.expected != Inflated::kDone) {
      EXPECT_EQ(out, "") << c.what;
    }
  }
}

TEST(LinkTest, TheGoldenRecordingsComeBackFromTheirLinksByteForByte) {
  const std::filesystem::path golden = std::filesystem::path(SLIVO_SOURCE_DIR) / "tests/golden";
  // Counted so that a folder without recordings fails the test at the end instead of passing with
  // nothing checked.
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(golden)) {
    if (entry.path().extension() != ".rec") continue;
    ++seen;
    const std::string name = entry.path().filename().string();
    std::string error;
    const std::optional<std::string> link = app::linkOfFile(entry.path().string(), kPage, error);
    ASSERT_TRUE(link.has_value()) << name << ": " << error;
    EXPECT_TRUE(link->starts_with(std::string(kPage) + "#r=")) << name;
    EXPECT_LE(link->size(), app::kMaxLinkBytes) << name;
    // The search starts after the page's 25 characters and the three of "#r=", so everything in
    // the payload must be a base64url character.
    EXPECT_EQ(
        link->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_",
                                std::string(kPage).size() + 3),
        std::string::npos)
        << name;
    const std::optional<std::string> back = app::recordingOfLink(*link, error);
    ASSERT_TRUE(back.has_value()) << name << ": " << error;
    EXPECT_EQ(*back, sourceFile(entry.path())) << name;
  }
  EXPECT_GT(seen, 0);
}

TEST(LinkTest, ALinkThatIsNotAWholeRecordingIsRefusedWithOneLine) {
  const std::string good = "slivo-recording 1\nclock 12:00:00.00\nkey 0 N\nkey 0 \\r\nend 10\n";
  const std::string deflated = app::deflateRaw(good);
  struct Case {
    const char* what;
    std::string link;
    std::string message;  // how the refusal starts
  };
  // The padding case encodes 4 bytes as 6 characters, exactly where ordinary base64 would add
  // "==". With nothing after the mark, the payload decodes to no bytes, which then fail as a
  // deflate stream.
  const std::vector<Case> cases = {
      {"a bad character", std::string(kPage) + "#r=" + app::encodeBase64url(deflated) + "*",
       "the link: what follows #r= is not base64url"},
      {"padding", linkOf(deflated.substr(0, 4)) + "==", "the link: what follows #r= is not"},
      {"nothing after the mark", std::string(kPage) + "#r=", "the link: its recording is cut"},
      {"truncated deflate", linkOf(deflated.substr(0, deflated.size() / 2)),
       "the link: its recording is cut short or damaged"},
      {"past 64 MiB", linkOf(deflatedZeros(app::kMaxLinkedRecordingBytes + 1)),
       "the link: its recording inflates past 64 MiB"},
      {"not a recording", linkOf(app::deflateRaw("hello\n")),
       "the link holds no valid recording: line 1: "},
      {"a bad record", linkOf(app::deflateRaw(good + "key x N\n")),
       "the link holds no valid recording: line 6: "},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(app::recordingOfLink(c.link, error).has_value()) << c.what;
    EXPECT_TRUE(error.starts_with(c.message)) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
  // A bomb exactly at the limit inflates, and is then refused only for not being a recording.
  std::string error;
  EXPECT_FALSE(app::recordingOfLink(linkOf(deflatedZeros(app::kMaxLinkedRecordingBytes)), error));
  EXPECT_TRUE(error.starts_with("the link holds no valid recording")) << error;
}

TEST(LinkTest, ARecordingTooLongForALinkIsToldToBeSharedAsAFile) {
  // Random keys hardly compress: this one's link is well over 32 KB.
  const std::string long_recording = slivo_test::generatedRecording(200000, 7, false);
  std::string error;
  EXPECT_FALSE(app::linkTo(kPage, long_recording, error).has_value());
  EXPECT_TRUE(error.starts_with("its link would be ")) << error;
  EXPECT_NE(error.find("share the file"), std::string::npos) << error;

  // The limit is the link's length, the page's address included.
  const std::string short_recording = "slivo-recording 1\nkey 0 N\nend 1\n";
  // With an empty page this is "#r=" and the payload alone, the part whose length does not depend
  // on the address.
  const std::string link = *app::linkTo("", short_recording, error);
  // A page of kMaxLinkBytes - link.size() characters brings the total to the limit exactly, which
  // is accepted; one more is refused. The page of plain a's shows that linkTo leaves judging the
  // address to others.
  EXPECT_TRUE(
      app::linkTo(std::string(app::kMaxLinkBytes - link.size(), 'a'), short_recording, error)
          .has_value());
  EXPECT_FALSE(
      app::linkTo(std::string(app::kMaxLinkBytes - link.size() + 1, 'a'), short_recording, error)
          .has_value());
}

TEST(LinkTest, TheFileToLinkMustBeARecording) {
  const slivo_test::TempFolder made("slivo-link-test-");
  ASSERT_FALSE(made.path().empty());
  const std::filesystem::path folder = made.path();
  struct Case {
    const char* name;
    std::string contents;
    std::string message;  // after the quoted name
  };
  const std::vector<Case> cases = {
      {"empty.rec", "", "line 1: "},
      {"text.rec", "hello\n", "line 1: "},
      {"bad-record.rec", "slivo-recording 1\nclock 12:00:00.00\nkey 0 N\nkey zero G\n", "line 4: "},
  };
  for (const Case& c : cases) {
    const std::filesystem::path path = folder / c.name;
    // The temporary stream closes at the end of this statement, so the contents are written out
    // before linkOfFile opens the file.
    std::ofstream(path, std::ios::binary) << c.contents;
    std::string error;
    EXPECT_FALSE(app::linkOfFile(path.string(), kPage, error).has_value()) << c.name;
    EXPECT_NE(error.find(": " + c.message), std::string::npos) << c.name << ": " << error;
  }
  std::string error;
  EXPECT_FALSE(app::linkOfFile((folder / "missing.rec").string(), kPage, error).has_value());
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  // A folder needs its own message, since some platforms let one be opened like a file and fail
  // only on reading.
  EXPECT_FALSE(app::linkOfFile(folder.string(), kPage, error).has_value());
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
}

TEST(LinkTest, OnlyAnHttpAddressWithoutAFragmentIsAPage) {
  for (const char* page :
       {"https://example.org/play/", "http://example.org/play/", "https://example.org",
        "HTTPS://example.org/p?x=1", "http://localhost:8000/"}) {
    EXPECT_FALSE(app::pageAddressFault(page).has_value()) << page;
  }
  // The refusals cover a missing or different scheme, an empty host, spaces, control characters
  // and non-ASCII bytes. Even a bare # is refused, because the link adds its own fragment.
  for (const std::string& page : std::vector<std::string>{
           "", "example.org/play/", "ftp://example.org/", "https://", "https:///play/",
           "https://example.org/#r=", "https://example.org/#", "https://example.org/a b",
           "https://example.org/\n", "https://example.org/\xC3\xA9", "javascript:alert(1)",
           "file:///tmp/"}) {
    const std::optional<std::string> fault = app::pageAddressFault(page);
    ASSERT_TRUE(fault.has_value()) << page;
    EXPECT_TRUE(fault->starts_with("--page takes an http:// or https:// address")) << *fault;
    // One of the addresses holds a newline, which must not reach the message as it is.
    EXPECT_EQ(fault->find('\n'), std::string::npos) << page;
  }
}

// Only the mark counts, not the address before it or the payload after it; whether the payload is
// good is left to recordingOfLink.
TEST(LinkTest, AnyTextHoldingTheMarkIsALink) {
  EXPECT_TRUE(app::isLink("https://example.org/play/#r=AAAA"));
  EXPECT_TRUE(app::isLink("#r="));
  EXPECT_FALSE(app::isLink("games.rec"));
  EXPECT_FALSE(app::isLink("https://example.org/play/#x=AAAA"));
}

}  // namespace
