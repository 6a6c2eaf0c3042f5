// Reduces rows of 8-bit samples to a coarser grid: each new sample is the mean of the area that it
// covers, whichever part of the grid is asked for.
#pragma once

#include "graphics/raster/plane.h"

namespace zolf::vexel {

// One axis, on which `source` samples become `target` samples, no more than they.
struct Reduction {
  int source, target;

  // The source samples that target samples from `first` on, or before `end`, draw on.
  int SourceBegin(int first) const { return static_cast<int>(int64_t{first} * source / target); }
  int SourceEnd(int end) const {
    return static_cast<int>((int64_t{end} * source + target - 1) / target);
  }
  // The share of source sample `from` in target sample `to`.
  float Weight(int from, int to) const;
};

// Gives the samples of row y from the column SourceBegin(window.x0) on, or null when there are no
// more rows. It is asked once for each row, in order.
using SampleRows = FunctionRef<const uint8_t*(int y)>;

// Fills `window`, a part of the target grid. Returns the first row that it could not fill.
int BoxFilter(Reduction across, Reduction down, SampleRows rows, const Plane& window);

}  // namespace zolf::vexel
