// SPDX-License-Identifier: GPL-2.0-or-later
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

// A range of rows or columns, [first, end).
struct RowRange {
  int first = 0;
  int end = 0;
  friend bool operator==(const RowRange&, const RowRange&) = default;
};

// A rectangle of target pixels; empty when width or height is 0.
struct Region {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const Region&, const Region&) = default;
};

// Scales pictures of one source size to one target size, each channel of the 32-bit pixels (any
// byte order) on its own. Keeps the source as last scaled and each row of it scaled across, so
// that a frame costs only the target pixels that the pixels it changed reach.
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
  RowRange targetRowsOf(RowRange changed) const { return reach(rows_, changed); }

  // Brings `target` (rows targetPitch pixels apart) up to date with `source` (rows sourcePitch
  // pixels apart), of which only rows `changed` may differ from the previous call; the first call
  // takes every row, whatever `changed` says. `target` must hold what the previous calls wrote.
  // Returns the part of `target` written, within targetRowsOf(changed).
  Region scale(const std::uint32_t* source,
               int sourcePitch,
               RowRange changed,
               std::uint32_t* target,
               int targetPitch);

  // The next scale writes every target pixel again (the target was lost or is another).
  void forget() { filled_ = false; }

 private:
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  SharpTaps columns_;
  SharpTaps rows_;
  // The output pixels that source pixels `changed` reach along an axis.
  static RowRange reach(const SharpTaps& taps, RowRange changed);
  // reach across, looked up.
  RowRange reachAcross(int first, int end) const;
  // Columns `columns` of source row `from` into its row of wide_ `to` (`toAbove` that of
  // `above`, the source row above, or both null).
  void scaleAcross(const std::uint32_t* from,
                   const std::uint32_t* above,
                   RowRange columns,
                   std::uint32_t* to,
                   const std::uint32_t* toAbove) const;

  // For each source pixel x, and the end of the row: the first output column whose last tap is x
  // or later, and the first whose first tap is.
  std::vector<RowRange> reachOf_;
  std::vector<std::uint32_t> shown_;  // the source as last scaled
  std::vector<std::uint32_t> wide_;   // each source row scaled across: sourceHeight x targetWidth
  // During a call, per source row: the columns of wide_ from its first change's to its last's,
  // and the pieces of those that changed, in order and apart (more than kMaxPieces join the last).
  static constexpr int kMaxPieces = 8;
  struct Changes {
    RowRange span;
    int count = 0;
    RowRange pieces[kMaxPieces];
  };
  std::vector<Changes> changes_;
  bool filled_ = false;
};

}  // namespace platform::vga
