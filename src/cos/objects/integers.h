// Readers for entries that a file must give as integers, such as marked-content identifiers and
// parent tree keys. A real there names nothing, where the general readers would round it into an
// integer that names something else.
#pragma once

#include <cstdint>
#include <optional>

#include "cos/objects/views.h"

namespace zolf {

inline std::optional<int32_t> IntegerOf(CosValue value) {
  return value.IsInteger() ? value.AsInt() : std::nullopt;
}

inline std::optional<int32_t> FindInteger(CosDict dict, CosKey key) {
  return IntegerOf(dict.Get(key));
}

}  // namespace zolf
