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

}  // namespace

SharpTaps sharpTaps(int sourceSize, int targetSize) {
  // Output pixel i covers source [i * S / D, (i + 1) * S / D); in units of 1 / D source pixel
  // that is [i * S, (i + 1) * S), and source pixel s is [s * D, (s + 1) * D). The nearest
  // neighbour k-times image followed by the linear (area) reduction gives the same weights.
  const long long s = sourceSize;
  const long long d = targetSize;
  SharpTaps taps;
  taps.first.reserve(static_cast<std::size_t>(targetSize));
  taps.offset.reserve(static_cast<std::size_t>(targetSize) + 1);
  for (long long i = 0; i < d; ++i) {
    const long long lo = i * s;
    const long long hi = lo + s;
    taps.offset.push_back(static_cast<int>(taps.weights.size()));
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
      taps.weights.push_back(static_cast<std::uint16_t>(upTo - given));
      given = upTo;
    }
    // Drop slivers at the end as well.
    while (taps.weights.size() > static_cast<std::size_t>(taps.offset.back()) + 1 &&
           taps.weights.back() == 0) {
      taps.weights.pop_back();
    }
    taps.first.push_back(first);
  }
  taps.offset.push_back(static_cast<int>(taps.weights.size()));
  return taps;
}

SharpScaler::SharpScaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      columns_(sharpTaps(sourceWidth, targetWidth)),
      rows_(sharpTaps(sourceHeight, targetHeight)),
      shown_(static_cast<std::size_t>(sourceWidth) * static_cast<std::size_t>(sourceHeight)),
      wide_(static_cast<std::size_t>(sourceHeight) * static_cast<std::size_t>(targetWidth)),
      spans_(static_cast<std::size_t>(sourceHeight)) {}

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
  const std::size_t rowBytes = static_cast<std::size_t>(sourceWidth_) * sizeof *source;

  // Across: the part of each changed source row that differs from what was scaled before, into
  // wide_. Glyph rows often repeat the row above: then they are copies rather than blends.
  auto sourceRow = [&](int y) { return source + static_cast<std::ptrdiff_t>(y) * sourcePitch; };
  auto shownRow = [&](int y) {
    return shown_.data() + static_cast<std::ptrdiff_t>(y) * sourceWidth_;
  };
  auto wideRow = [&](int y) { return wide_.data() + static_cast<std::ptrdiff_t>(y) * width; };
  auto sameAsAbove = [&](int y) {
    return y > 0 && std::memcmp(sourceRow(y), sourceRow(y - 1), rowBytes) == 0;
  };
  for (int y = changed.first; y < changed.end; ++y) {
    const std::uint32_t* from = sourceRow(y);
    std::uint32_t* shown = shownRow(y);
    RowRange differs{0, sourceWidth_};
    if (!everything) {
      while (differs.first < differs.end && from[differs.first] == shown[differs.first])
        ++differs.first;
      while (differs.end > differs.first && from[differs.end - 1] == shown[differs.end - 1])
        --differs.end;
      if (differs.first == differs.end) continue;
    }
    std::copy(from + differs.first, from + differs.end, shown + differs.first);
    const RowRange columns = reach(columns_, differs);
    spans_[static_cast<std::size_t>(y)] = columns;
    std::uint32_t* to = wideRow(y);
    if (sameAsAbove(y)) {
      std::copy(wideRow(y - 1) + columns.first, wideRow(y - 1) + columns.end, to + columns.first);
      continue;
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

  // Down: in each target row that a changed row reaches, the columns that changed in its rows.
  const RowRange rows = reach(rows_, changed);
  Region written{width, 0, 0, 0};
  int lastRow = -1;
  for (int y = rows.first; y < rows.end; ++y) {
    const auto at = static_cast<std::size_t>(y);
    const int first = rows_.first[at];
    const int count = rows_.count(y);
    RowRange columns{width, 0};
    for (int t = 0; t < count; ++t) {
      const RowRange span = spans_[static_cast<std::size_t>(first + t)];
      if (span.first >= span.end) continue;
      columns.first = std::min(columns.first, span.first);
      columns.end = std::max(columns.end, span.end);
    }
    if (columns.first >= columns.end) continue;
    if (lastRow < 0) written.y = y;
    lastRow = y;
    written.x = std::min(written.x, columns.first);
    written.width = std::max(written.width, columns.end);
    const std::uint32_t* from = wideRow(first);
    std::uint32_t* to = target + static_cast<std::ptrdiff_t>(y) * targetPitch;
    if (count == 1) {
      std::copy(from + columns.first, from + columns.end, to + columns.first);
      continue;
    }
    const std::uint16_t* w = &rows_.weights[static_cast<std::size_t>(rows_.offset[at])];
    if (count == 2) {
      const std::uint32_t* below = from + width;
      const std::uint32_t weight = w[1];
      for (int x = columns.first; x < columns.end; ++x)
        to[x] = from[x] == below[x] ? from[x] : mix(from[x], below[x], weight);
      continue;
    }
    for (int x = columns.first; x < columns.end; ++x) {
      std::uint32_t low = 0;
      std::uint32_t high = 0;
      for (int t = 0; t < count; ++t)
        accumulate(from[static_cast<std::ptrdiff_t>(t) * width + x], w[t], low, high);
      to[x] = finish(low, high);
    }
  }
  for (int y = changed.first; y < changed.end; ++y)
    spans_[static_cast<std::size_t>(y)] = {};
  if (lastRow < 0) return {};
  written.width -= written.x;
  written.height = lastRow + 1 - written.y;
  return written;
}

}  // namespace platform::vga
