// Which operations the bits of /P allow (ISO 32000-1, Table 22).
#pragma once

#include "zolf/permissions.h"

namespace zolf {

inline constexpr PDPermObject kLastPermObject = 10;
inline constexpr PDPermOperation kPermOperations = 32;

// Bit n stands for operation n.
template <class... Operations>
constexpr uint64_t OperationSet(Operations... operations) {
  return ((uint64_t{1} << operations) | ...);
}

// The operations that mean something for an object.
uint64_t ValidOperations(PDPermObject object);

// Those that the standard handler answers, and those that `rights` allows without owner rights.
uint64_t AnsweredOperations(PDPermObject object);
uint64_t AllowedOperations(PDPermObject object, uint32_t rights, int32_t revision);

}  // namespace zolf
