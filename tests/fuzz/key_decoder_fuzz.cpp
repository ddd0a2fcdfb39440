// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzzes the terminal's key decoder: bytes arrive in chunks at fuzzer-chosen times, with expiries.
//
// Input: one byte of escape delay (ms), then steps of {time advance in ms, operation}; the low two
// bits of an operation pick feed (0, 1: the next (op >> 2) + 1 bytes), expire now (2), or expire at
// the pending deadline (3).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using platform::DecodedKey;
using platform::KeyDecoder;

void checkKeys(const std::vector<DecodedKey>& keys) {
  for (const DecodedKey& key : keys) {
    if (key.kind == DecodedKey::Kind::kSuspend) {
      FUZZ_CHECK(key.text.empty());
      continue;
    }
    // What pollKey can return: one character other than code 0, or code 0 and a scan code.
    FUZZ_CHECK(key.text.size() == 1 || key.text.size() == 2);
    if (key.text.size() == 1) FUZZ_CHECK(key.text[0] != '\0');
    if (key.text.size() == 2) FUZZ_CHECK(key.text[0] == '\0');
  }
}

// Every pending byte is settled once its delay has run out.
void expireAt(KeyDecoder& decoder, std::int64_t nowMs, std::vector<DecodedKey>& out) {
  const auto deadline = decoder.deadlineMs();
  decoder.expire(nowMs, out);
  if (deadline && nowMs >= *deadline) FUZZ_CHECK(!decoder.deadlineMs());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const int delayMs = input.byte();
  KeyDecoder timed(delayMs);
  KeyDecoder untimed(delayMs);  // the same chunks, never expired before the end
  std::vector<DecodedKey> timedKeys, untimedKeys;
  std::string all;
  std::int64_t nowMs = 1000;
  while (!input.empty()) {
    nowMs += input.byte();
    const std::uint8_t op = input.byte();
    switch (op & 3) {
      case 0:
      case 1: {
        const std::string_view chunk = input.take((op >> 2) + 1u);
        timed.feed(chunk, nowMs, timedKeys);
        untimed.feed(chunk, nowMs, untimedKeys);
        all.append(chunk);
        if (!chunk.empty()) {
          const auto deadline = timed.deadlineMs();
          if (deadline) FUZZ_CHECK(*deadline == nowMs + delayMs);
        }
        break;
      }
      case 2:
        expireAt(timed, nowMs, timedKeys);
        break;
      case 3:
        if (const auto deadline = timed.deadlineMs()) {
          if (*deadline > nowMs) nowMs = *deadline;
          expireAt(timed, nowMs, timedKeys);
        }
        break;
    }
  }
  const std::int64_t lateMs = nowMs + delayMs + 1;
  expireAt(timed, lateMs, timedKeys);
  expireAt(untimed, lateMs, untimedKeys);
  checkKeys(timedKeys);

  // How read() happens to cut the bytes must not change the keys, as long as no delay runs out.
  KeyDecoder whole(delayMs);
  std::vector<DecodedKey> wholeKeys;
  whole.feed(all, nowMs, wholeKeys);
  expireAt(whole, lateMs, wholeKeys);
  FUZZ_CHECK(wholeKeys == untimedKeys);
  return 0;
}
