// Scaling of a pixel picture to any size with even strokes: each output pixel is the average of
// the source area it covers, which is the source enlarged by nearest neighbour to the smallest
// whole multiple at or above the target and then reduced linearly to it. Whole multiples come out
// exactly as nearest neighbour; elsewhere every edge gets at most one blended pixel. Plain C++, so
// that every frontend that draws pixels can share it.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::vga {

// One axis of the scaling: for output pixel i, the source pixels first[i] .. first[i] + count
// - 1, weighted by weights[offset[i] ..] (out of kSharpWeightTotal, together exactly that).
struct SharpTaps {
  std::vector<int> first;
  std::vector<int> offset;  // one more than the output pixels: offset[i + 1] - offset[i] taps
  std::vector<std::uint16_t> weights;
  int count(int i) const {
    return offset[static_cast<std::size_t>(i) + 1] - offset[static_cast<std::size_t>(i)];
  }
};
inline constexpr int kSharpWeightTotal = 256;

// The taps that take sourceSize pixels to targetSize (both at least 1). Enlarging, an output
// pixel has one or two taps, and two only where it straddles two source pixels.
SharpTaps sharpTaps(int sourceSize, int targetSize);

// A row range [first, end).
struct RowRange {
  int first = 0;
  int end = 0;
  friend bool operator==(const RowRange&, const RowRange&) = default;
};

// Scales pictures of one source size to one target size, each channel of the 32-bit pixels (any
// byte order) on its own. Keeps each source row scaled across, so that a frame with a few changed
// rows costs only the output rows they reach.
class SharpScaler {
 public:
  SharpScaler() = default;
  // Sizes at least 1.
  SharpScaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

  int sourceWidth() const { return sourceWidth_; }
  int sourceHeight() const { return sourceHeight_; }
  int targetWidth() const { return static_cast<int>(columns_.first.size()); }
  int targetHeight() const { return static_cast<int>(rows_.first.size()); }

  // The target rows that source rows `changed` reach.
  RowRange targetRowsOf(RowRange changed) const;

  // Writes into `target` (rows targetPitch pixels apart) the target rows that source rows
  // `changed` reach, from `source` (rows sourcePitch pixels apart). Source rows outside `changed`
  // must be as in the previous call; the first call takes every row, whatever `changed` says.
  // Returns the target rows written.
  RowRange scale(const std::uint32_t* source,
                 int sourcePitch,
                 RowRange changed,
                 std::uint32_t* target,
                 int targetPitch);

 private:
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  SharpTaps columns_;
  SharpTaps rows_;
  std::vector<std::uint32_t> wide_;  // each source row scaled across: sourceHeight x targetWidth
  bool filled_ = false;
};

}  // namespace platform::vga
