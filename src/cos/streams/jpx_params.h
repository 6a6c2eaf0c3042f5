// The parameter dictionary with which a stream is encoded as JPEG 2000.
#pragma once

#include "codecs/jpx/filters.h"
#include "cos/objects/views.h"

namespace zolf {

JpxEncodeParams ReadJpxEncodeParams(CosDict params);

}  // namespace zolf
