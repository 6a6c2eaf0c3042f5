// Takes the fields of a written date off the front of a text.
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

#include "values/c_strings.h"

namespace zolf {

// What does not match is left in place.
class DateReader {
 public:
  explicit DateReader(std::string_view text) : rest_(text) {}

  size_t remaining() const { return rest_.size(); }
  bool AtDigit() const { return !rest_.empty() && KSisdigit(rest_.front()); }

  bool Accept(std::string_view literal) {
    if (!rest_.starts_with(literal)) return false;
    rest_.remove_prefix(literal.size());
    return true;
  }

  // Exactly `count` digits.
  template <class Field>
  bool ReadDigits(size_t count, Field& field) {
    const std::string_view digits = rest_.substr(0, count);
    if (digits.size() < count || !std::ranges::all_of(digits, KSisdigit)) return false;
    int value = 0;
    for (const char digit : digits) value = value * 10 + (digit - '0');
    field = static_cast<Field>(value);
    rest_.remove_prefix(count);
    return true;
  }

  // 1 for "+", -1 for "-", else 0.
  int ReadSign() { return Accept("+") ? 1 : Accept("-") ? -1 : 0; }

 private:
  std::string_view rest_;
};

}  // namespace zolf
