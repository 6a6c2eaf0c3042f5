// CJK typefaces that documents name or systems have, with their classification.
#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <string_view>

namespace zolf {

// The first four bytes of a descriptor's Panose string (ISO 32000-1, 9.8.3.2).
struct CJKDesign {
  // clang-tidy 14 takes the comparison with 0 inside a defaulted <=> for a null pointer.
  // NOLINTNEXTLINE(modernize-use-nullptr)
  auto operator<=>(const CJKDesign&) const = default;

  uint8_t family_class = 0;
  uint8_t subclass = 0;
  uint8_t family_type = 0;
  uint8_t serif_style = 0;
};

inline constexpr CJKDesign kCJKSerifDesign = {1, 5, 2, 2};
inline constexpr CJKDesign kCJKSansDesign = {8, 1, 2, 11};
inline constexpr CJKDesign kCJKRoundedDesign = {8, 9, 2, 15};
inline constexpr CJKDesign kCJKBrushDesign = {10, 7, 3, 0};

// Of the Latin letters.
enum class CJKPitch : uint8_t { kFixed, kProportional, kEither };

struct CJKTypeface {
  std::string_view postscript_name;
  std::string_view native_name;  // In the collection's code page; may be empty.
  CJKDesign design;
  uint8_t weight;  // As Panose has it: 5 is book, 8 bold.
  CJKPitch pitch;
};

// In order of preference as substitutes. Empty for any but the four predefined collections.
std::span<const CJKTypeface> EncOrderingSubstituteFonts(std::string_view collection);

}  // namespace zolf
