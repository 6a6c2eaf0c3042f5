// Appends the big-endian numbers that a TrueType file is made of.
#pragma once

#include <cstdint>

#include "runtime/containers.h"

namespace zolf {

// Each value is cut to 16 bits.
template <typename... Values>
void Put16(Bytes& out, Values... values) {
  ((out.push_back(static_cast<uint8_t>(values >> 8)), out.push_back(static_cast<uint8_t>(values))),
   ...);
}

template <typename... Values>
void Put32(Bytes& out, Values... values) {
  (Put16(out, static_cast<uint32_t>(values) >> 16, values), ...);
}

}  // namespace zolf
