// Approximates a profile by the simple kind that every JPEG 2000 reader understands.
#pragma once

#include "runtime/bytes.h"

namespace zolf::kce {

// Curves and a matrix, measured from a grey or RGB profile. Empty for any other data.
Bytes DeriveRestrictedProfile(ByteSpan icc);

}  // namespace zolf::kce
