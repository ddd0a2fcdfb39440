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
      wide_(static_cast<std::size_t>(sourceHeight) * static_cast<std::size_t>(targetWidth)) {}

RowRange SharpScaler::targetRowsOf(RowRange changed) const {
  const int height = targetHeight();
  // Both a row's first and its last tap grow with the row.
  int first = 0;
  while (first < height &&
         rows_.first[static_cast<std::size_t>(first)] + rows_.count(first) <= changed.first) {
    ++first;
  }
  int end = first;
  while (end < height && rows_.first[static_cast<std::size_t>(end)] < changed.end)
    ++end;
  return {first, end};
}

RowRange SharpScaler::scale(const std::uint32_t* source,
                            int sourcePitch,
                            RowRange changed,
                            std::uint32_t* target,
                            int targetPitch) {
  if (!filled_) changed = {0, sourceHeight_};
  filled_ = true;
  changed.first = std::max(changed.first, 0);
  changed.end = std::min(changed.end, sourceHeight_);
  if (changed.first >= changed.end) return {0, 0};
  const int width = targetWidth();

  // Across: each changed source row into wide_.
  for (int y = changed.first; y < changed.end; ++y) {
    const std::uint32_t* from = source + static_cast<std::ptrdiff_t>(y) * sourcePitch;
    std::uint32_t* to = wide_.data() + static_cast<std::ptrdiff_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const auto at = static_cast<std::size_t>(x);
      const int count = columns_.count(x);
      const std::uint32_t* pixels = from + columns_.first[at];
      if (count == 1) {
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

  // Down: each target row that a changed row reaches, from the rows in wide_.
  const RowRange rows = targetRowsOf(changed);
  for (int y = rows.first; y < rows.end; ++y) {
    const auto at = static_cast<std::size_t>(y);
    const int count = rows_.count(y);
    const std::uint32_t* from = wide_.data() + static_cast<std::ptrdiff_t>(rows_.first[at]) * width;
    std::uint32_t* to = target + static_cast<std::ptrdiff_t>(y) * targetPitch;
    if (count == 1) {
      std::memcpy(to, from, static_cast<std::size_t>(width) * sizeof *to);
      continue;
    }
    const std::uint16_t* w = &rows_.weights[static_cast<std::size_t>(rows_.offset[at])];
    for (int x = 0; x < width; ++x) {
      std::uint32_t low = 0;
      std::uint32_t high = 0;
      for (int t = 0; t < count; ++t)
        accumulate(from[static_cast<std::ptrdiff_t>(t) * width + x], w[t], low, high);
      to[x] = finish(low, high);
    }
  }
  return rows;
}

}  // namespace platform::vga
