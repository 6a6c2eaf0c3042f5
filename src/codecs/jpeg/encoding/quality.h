// Quantisation tables for a quality factor.
#pragma once

#include "codecs/jpeg/frame.h"
#include "codecs/jpeg/tables.h"

namespace zolf::jpeg {

// A table for each component. `quality` is not negative; a higher one gives a coarser picture.
std::array<QuantSpec, kMaxComponents> JPEGQualityMakeTables(size_t width, size_t height,
                                                            float quality, bool subsampled);

}  // namespace zolf::jpeg
