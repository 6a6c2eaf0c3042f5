// The filters of ISO 32000-1, 7.4, each with the reading of its parameter dictionary.
#pragma once

#include <span>

#include "codecs/flate/flate.h"
#include "cos/streams/filters.h"

namespace zolf {

struct StandardFilter {
  KSAtom name;
  KSAtom abbreviation;  // the empty atom for none
  CosFilterOpener decode;
  CosFilterOpener encode;
};

std::span<const StandardFilter> StandardFilters();

// Raises if they make no sense.
FlateParams ReadFlateParams(CosDict params);

}  // namespace zolf
