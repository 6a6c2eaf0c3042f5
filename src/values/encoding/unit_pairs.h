// Sorted tables that map a UTF-16 unit to 16 bits.
#pragma once

#include <algorithm>
#include <optional>
#include <span>

namespace zolf {

struct UnitPair {
  char16_t from;
  char16_t to;
};

inline std::optional<char16_t> FindPair(std::span<const UnitPair> table, char16_t unit) {
  const auto row = std::ranges::lower_bound(table, unit, {}, &UnitPair::from);
  if (row == table.end() || row->from != unit) return std::nullopt;
  return row->to;
}

}  // namespace zolf
