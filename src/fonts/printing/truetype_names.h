// Reads the names and the style of a TrueType file, as the system does when it installs one.
#pragma once

#include <cstdint>

#include "runtime/containers.h"

namespace zolf {

struct TTFNameInfo {
  // At most 31 bytes each, as a logical font's face name holds.
  String family, subfamily, full_name;
  uint16_t weight_class = 0xFFFF;
  uint16_t mac_style = 0;
};

// What lies beyond the end of a damaged file keeps its default.
TTFNameInfo ReadTTFNameInfo(ByteSpan file);

}  // namespace zolf
