// SPDX-License-Identifier: GPL-2.0-or-later
// The sharp scaler: area weights per axis, then one pass across and one pass down.
#include "platform/vga/sharp_scaler.h"

#include <algorithm>
#include <cstring>

namespace platform::vga {
namespace {

constexpr std::uint32_t kLanes = 0x00FF00FF;
constexpr std::uint32_t kHalf = 0x00800080;  // rounding, half a step in each lane

// Adds w times the pixel to two sums of two 16-bit lanes each; with weights that total 256 no
// lane overflows.
inline void accumulate(std::uint32_t pixel,
                       std::uint32_t w,
                       std::uint32_t& low,
                       std::uint32_t& high) {
  low += (pixel & kLanes) * w;
  high += ((pixel >> 8) & kLanes) * w;
}

inline std::uint32_t finish(std::uint32_t low, std::uint32_t high) {
  return (((low + kHalf) >> 8) & kLanes) | ((high + kHalf) & ~kLanes);
}

// a and b mixed, b by w out of 256.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t v = 256 - w;
  const std::uint32_t low = (a & kLanes) * v + (b & kLanes) * w;
  const std::uint32_t high = ((a >> 8) & kLanes) * v + ((b >> 8) & kLanes) * w;
  return finish(low, high);
}

// Two adjacent pixels in one 64-bit word: the same lanes as above, four of them, so that one
// operation does to both what it does to one.
constexpr std::uint64_t kLanes2 = 0x00FF00FF00FF00FFull;
constexpr std::uint64_t kHalf2 = 0x0080008000800080ull;

inline std::uint64_t load2(const std::uint32_t* pixels) {
  std::uint64_t pair;
  std::memcpy(&pair, pixels, sizeof pair);
  return pair;
}

inline void store2(std::uint32_t* pixels, std::uint64_t pair) {
  std::memcpy(pixels, &pair, sizeof pair);
}

// mix of each pixel of a with the same one of b.
inline std::uint64_t mix2(std::uint64_t a, std::uint64_t b, std::uint64_t w) {
  const std::uint64_t v = 256 - w;
  const std::uint64_t low = (a & kLanes2) * v + (b & kLanes2) * w + kHalf2;
  const std::uint64_t high = ((a >> 8) & kLanes2) * v + ((b >> 8) & kLanes2) * w + kHalf2;
  return ((low >> 8) & kLanes2) | (high & ~kLanes2);
}

// The first x in [x, end) where a and b differ, else end; four pixels a step.
[[gnu::noinline]] int firstDifference(const std::uint32_t* a,
                                      const std::uint32_t* b,
                                      int x,
                                      int end) {
  for (; x + 4 <= end; x += 4) {
    if (((load2(a + x) ^ load2(b + x)) | (load2(a + x + 2) ^ load2(b + x + 2))) != 0) break;
  }
  for (; x < end; ++x) {
    if (a[x] != b[x]) return x;
  }
  return end;
}

// Pixels [first, end) of one row into another, never the same row.
inline void copyPixels(const std::uint32_t* from, int first, int end, std::uint32_t* to) {
  std::memcpy(to + first, from + first, static_cast<std::size_t>(end - first) * sizeof *from);
}

// Changes in a source row closer than this many unchanged pixels (about two cells) are
// scaled as one piece: a piece costs look-ups and calls of its own, and a page that changed
// everywhere has gaps of a few pixels in most rows.
constexpr int kPieceGap = 16;

}  // namespace

SharpTaps sharpTaps(int sourceSize, int targetSize) {
  // Output pixel i covers source [i * S / D, (i + 1) * S / D); in units of 1 / D source pixel
  // that is [i * S, (i + 1) * S), and source pixel s is [s * D, (s + 1) * D). The nearest
  // neighbour k-times image followed by the linear (area) reduction gives the same weights.
  const long long s = sourceSize;
  const long long d = targetSize;
  // An output pixel takes fewer than S / D + 2 source pixels: S + 2 D weights at most. Written by
  // index into vectors of their whole size, which is smaller code than growing them.
  SharpTaps taps{std::vector<int>(static_cast<std::size_t>(targetSize)),
                 std::vector<int>(static_cast<std::size_t>(targetSize) + 1),
                 std::vector<std::uint16_t>(static_cast<std::size_t>(s + 2 * d))};
  std::size_t size = 0;
  for (long long i = 0; i < d; ++i) {
    const long long lo = i * s;
    const long long hi = lo + s;
    const auto at = static_cast<std::size_t>(i);
    taps.offset[at] = static_cast<int>(size);
    long long covered = 0;
    int given = 0;
    int first = -1;
    for (long long pixel = lo / d; pixel * d < hi; ++pixel) {
      covered += std::min(hi, (pixel + 1) * d) - std::max(lo, pixel * d);
      // Rounding the running total keeps the sum exact.
      const int upTo = static_cast<int>((covered * kSharpWeightTotal + s / 2) / s);
      if (upTo == given) {
        if (first < 0) continue;  // a sliver too thin to count, before anything that does
      }
      if (first < 0) first = static_cast<int>(pixel);
      taps.weights[size++] = static_cast<std::uint16_t>(upTo - given);
      given = upTo;
    }
    // Drop slivers at the end as well.
    while (size > static_cast<std::size_t>(taps.offset[at]) + 1 && taps.weights[size - 1] == 0)
      --size;
    taps.first[at] = first;
  }
  taps.offset[static_cast<std::size_t>(d)] = static_cast<int>(size);
  taps.weights.erase(taps.weights.begin() + static_cast<std::ptrdiff_t>(size), taps.weights.end());
  return taps;
}

SharpScaler::SharpScaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      columns_(sharpTaps(sourceWidth, targetWidth)),
      rows_(sharpTaps(sourceHeight, targetHeight)),
      reachOf_(static_cast<std::size_t>(sourceWidth) + 1),
      shown_(static_cast<std::size_t>(sourceWidth) * static_cast<std::size_t>(sourceHeight)),
      wide_(static_cast<std::size_t>(sourceHeight) * static_cast<std::size_t>(targetWidth)),
      changes_(static_cast<std::size_t>(sourceHeight)) {
  int low = 0;
  int high = 0;
  for (int x = 0; x <= sourceWidth; ++x) {
    while (low < targetWidth &&
           columns_.first[static_cast<std::size_t>(low)] + columns_.count(low) <= x) {
      ++low;
    }
    while (high < targetWidth && columns_.first[static_cast<std::size_t>(high)] < x)
      ++high;
    reachOf_[static_cast<std::size_t>(x)] = {low, high};
  }
}

RowRange SharpScaler::reach(const SharpTaps& taps, RowRange changed) {
  // Both an output pixel's first and its last tap grow with the pixel.
  const int size = static_cast<int>(taps.first.size());
  int low = 0;
  int high = size;
  while (low < high) {  // the first pixel whose last tap is at or past changed.first
    const int middle = (low + high) / 2;
    if (taps.first[static_cast<std::size_t>(middle)] + taps.count(middle) <= changed.first) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const int first = low;
  high = size;
  while (low < high) {  // the first pixel whose first tap is at or past changed.end
    const int middle = (low + high) / 2;
    if (taps.first[static_cast<std::size_t>(middle)] < changed.end) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return {first, low};
}

RowRange SharpScaler::reachAcross(int first, int end) const {
  const int from = reachOf_[static_cast<std::size_t>(first)].first;
  return {from, std::max(from, reachOf_[static_cast<std::size_t>(end)].end)};
}

void SharpScaler::scaleAcross(const std::uint32_t* from,
                              const std::uint32_t* above,
                              RowRange columns,
                              std::uint32_t* to,
                              const std::uint32_t* toAbove) const {
  // Glyph rows often repeat the row above: then they are copies rather than blends.
  const int last = columns.end - 1;
  const int sourceEnd = columns_.first[static_cast<std::size_t>(last)] + columns_.count(last);
  const int sourceFirst = columns_.first[static_cast<std::size_t>(columns.first)];
  if (above != nullptr && firstDifference(from, above, sourceFirst, sourceEnd) == sourceEnd) {
    copyPixels(toAbove, columns.first, columns.end, to);
    return;
  }
  for (int x = columns.first; x < columns.end; ++x) {
    const auto at = static_cast<std::size_t>(x);
    const int count = columns_.count(x);
    const std::uint32_t* pixels = from + columns_.first[at];
    if (count == 1 || (count == 2 && pixels[0] == pixels[1])) {
      to[x] = *pixels;
      continue;
    }
    const std::uint16_t* w = &columns_.weights[static_cast<std::size_t>(columns_.offset[at])];
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    for (int t = 0; t < count; ++t)
      accumulate(pixels[t], w[t], low, high);
    to[x] = finish(low, high);
  }
}

Region SharpScaler::scale(const std::uint32_t* source,
                          int sourcePitch,
                          RowRange changed,
                          std::uint32_t* target,
                          int targetPitch) {
  const bool everything = !filled_;
  if (everything) changed = {0, sourceHeight_};
  filled_ = true;
  changed.first = std::max(changed.first, 0);
  changed.end = std::min(changed.end, sourceHeight_);
  if (changed.first >= changed.end) return {};
  const int width = targetWidth();

  // Across: the pieces of each changed source row that differ from what was scaled before, into
  // wide_.
  auto sourceRow = [&](int y) { return source + static_cast<std::ptrdiff_t>(y) * sourcePitch; };
  auto wideRow = [&](int y) { return wide_.data() + static_cast<std::ptrdiff_t>(y) * width; };
  for (int y = changed.first; y < changed.end; ++y) {
    const std::uint32_t* from = sourceRow(y);
    std::uint32_t* shown = shown_.data() + static_cast<std::ptrdiff_t>(y) * sourceWidth_;
    Changes& row = changes_[static_cast<std::size_t>(y)];
    RowRange* pieces = row.pieces;
    int& count = row.count;
    const int end = sourceWidth_;
    int x = everything ? 0 : firstDifference(from, shown, 0, end);
    const int rowFirst = x;
    int last = x;
    while (x < end) {
      // Changed pixels on to the first kPieceGap unchanged ones, a window of that many a step.
      last = everything ? end : x + 1;
      for (;;) {
        const int stop = std::min(end, last + kPieceGap);
        if (firstDifference(from, shown, last, stop) == stop) break;
        for (last = stop; from[last - 1] == shown[last - 1];)
          --last;
      }
      copyPixels(from, x, last, shown);
      const RowRange columns = reachAcross(x, last);
      if (columns.first < columns.end) {
        // Reach grows with the pixels: a piece that overlaps the last one or finds no room
        // extends it.
        if (count > 0 && (columns.first <= pieces[count - 1].end || count == kMaxPieces)) {
          pieces[count - 1].end = columns.end;
        } else {
          pieces[count++] = columns;
        }
      }
      x = firstDifference(from, shown, std::min(end, last + kPieceGap), end);
    }
    if (rowFirst == end) continue;
    row.span = reachAcross(rowFirst, last);
    for (int i = 0; i < count; ++i) {
      scaleAcross(from, y > 0 ? sourceRow(y - 1) : nullptr, pieces[i], wideRow(y),
                  y > 0 ? wideRow(y - 1) : nullptr);
    }
  }

  // Down: in each target row that a changed row reaches, the pieces that changed in its rows.
  const RowRange rows = reach(rows_, changed);
  Region written{width, 0, 0, 0};
  int lastRow = -1;
  for (int y = rows.first; y < rows.end; ++y) {
    const auto at = static_cast<std::size_t>(y);
    const int first = rows_.first[at];
    const int count = rows_.count(y);
    RowRange columns{width, 0};
    for (int t = 0; t < count; ++t) {
      const RowRange span = changes_[static_cast<std::size_t>(first + t)].span;
      if (span.first >= span.end) continue;
      columns.first = std::min(columns.first, span.first);
      columns.end = std::max(columns.end, span.end);
    }
    if (columns.first >= columns.end) continue;
    if (lastRow < 0) written.y = y;
    lastRow = y;
    written.x = std::min(written.x, columns.first);
    written.width = std::max(written.width, columns.end);
    // The pieces of one source row or two, each in order, taken in order and joined where they
    // overlap; more rows (reducing) take all the columns their changes span.
    const RowRange* upper = &columns;
    const RowRange* upperEnd = upper + 1;
    const RowRange* lower = upperEnd;
    const RowRange* lowerEnd = upperEnd;
    if (count <= 2) {
      const Changes* row = &changes_[static_cast<std::size_t>(first)];
      upper = row[0].pieces;
      upperEnd = upper + row[0].count;
      lower = count == 2 ? row[1].pieces : upperEnd;
      lowerEnd = count == 2 ? lower + row[1].count : upperEnd;
    }
    const std::uint32_t* from = wideRow(first);
    std::uint32_t* to = target + static_cast<std::ptrdiff_t>(y) * targetPitch;
    const std::uint16_t* w = &rows_.weights[static_cast<std::size_t>(rows_.offset[at])];
    while (upper != upperEnd || lower != lowerEnd) {
      RowRange piece = lower == lowerEnd || (upper != upperEnd && upper->first <= lower->first)
                           ? *upper++
                           : *lower++;
      for (;;) {
        if (upper != upperEnd && upper->first <= piece.end) {
          piece.end = std::max(piece.end, (upper++)->end);
        } else if (lower != lowerEnd && lower->first <= piece.end) {
          piece.end = std::max(piece.end, (lower++)->end);
        } else {
          break;
        }
      }
      if (count == 1) {
        copyPixels(from, piece.first, piece.end, to);
      } else if (count == 2) {
        const std::uint32_t* below = from + width;
        const std::uint32_t weight = w[1];
        int x = piece.first;
        for (; x + 2 <= piece.end; x += 2) {
          const std::uint64_t pair = load2(from + x);
          const std::uint64_t pairBelow = load2(below + x);
          store2(to + x, pair == pairBelow ? pair : mix2(pair, pairBelow, weight));
        }
        if (x < piece.end) to[x] = from[x] == below[x] ? from[x] : mix(from[x], below[x], weight);
      } else {
        for (int x = piece.first; x < piece.end; ++x) {
          std::uint32_t low = 0;
          std::uint32_t high = 0;
          for (int t = 0; t < count; ++t)
            accumulate(from[static_cast<std::ptrdiff_t>(t) * width + x], w[t], low, high);
          to[x] = finish(low, high);
        }
      }
    }
  }
  for (int y = changed.first; y < changed.end; ++y) {
    changes_[static_cast<std::size_t>(y)].span = {};
    changes_[static_cast<std::size_t>(y)].count = 0;
  }
  if (lastRow < 0) return {};
  written.width -= written.x;
  written.height = lastRow + 1 - written.y;
  return written;
}

}  // namespace platform::vga
