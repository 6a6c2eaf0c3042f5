/*
 * Looks up what a UTF-16 unit turns into: its other case, mirror image, Greek letter, Thai base or
 * decomposition. The tables are fixed at compile time. Case mapping returns a unit without an
 * entry unchanged, while the other lookups report that there is none. The big-endian functions for
 * case and decomposition swap the bytes, use the host-order lookup and give the result in
 * big-endian order again.
 */
#include "values/encoding/char_maps.h"

#include <array>
#include <cstdint>

#include "values/encoding/ucs_entries.h"
#include "values/encoding/unicode.h"
#include "values/encoding/unit_pairs.h"

namespace zolf {
namespace {

constexpr UnitPair kUpperCase[] = {
#include "values/encoding/generated/upper_case.inc"
};

constexpr UnitPair kLowerCase[] = {
#include "values/encoding/generated/lower_case.inc"
};

constexpr UnitPair kMirrored[] = {
#include "values/encoding/generated/mirrored.inc"
};

constexpr UnitPair kSymbolToGreek[] = {{0x00B5, 0x03BC}, {0x2126, 0x03A9}, {0x2206, 0x0394},
                                       {0x220A, 0x03B5}, {0x220F, 0x03A0}, {0x2211, 0x03A3}};

// A variant's place in the table below is its distance from here, so the order there is fixed:
// U+F705 and U+F70A both give U+0E48.
constexpr char16_t kFirstThaiVariant = 0xF700;
constexpr char16_t kThaiVariantBases[] = {0x0E10, 0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E48, 0x0E49,
                                          0x0E4A, 0x0E4B, 0x0E4C, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B,
                                          0x0E4C, 0x0E0D, 0x0E31, 0x0E4D, 0x0E47, 0x0E48, 0x0E49,
                                          0x0E4A, 0x0E4B, 0x0E4C, 0x0E38, 0x0E39, 0x0E3A};

// In ascending order: a character, its decomposition, and a zero.
constexpr char16_t kDecompositions[] =
#include "values/encoding/generated/decompositions.inc"
    ;

// Where each entry of kDecompositions starts.
constexpr auto kDecompositionStarts = [] {
  // Leaves out the literal's own terminator. Units X a b 0 Y c 0 give the starts 0 and 4; the zero
  // that ends the last entry opens no new one.
  constexpr size_t kEnd = std::size(kDecompositions) - 1;
  std::array<uint16_t, std::count(kDecompositions, kDecompositions + kEnd, u'\0')> starts = {};
  for (size_t at = 1, entry = 1; at < kEnd; ++at) {
    if (kDecompositions[at - 1] == 0) starts[entry++] = static_cast<uint16_t>(at);
  }
  return starts;
}();

}  // namespace

char16_t ToUpperCase(char16_t unit) { return FindPair(kUpperCase, unit).value_or(unit); }

char16_t ToLowerCase(char16_t unit) { return FindPair(kLowerCase, unit).value_or(unit); }

std::u16string_view EncDecompose(char16_t unit) {
  if (unit < kDecompositions[0]) return {};
  const auto key_at = [](uint16_t start) { return kDecompositions[start]; };
  const auto start = std::ranges::lower_bound(kDecompositionStarts, unit, {}, key_at);
  if (start == kDecompositionStarts.end() || key_at(*start) != unit) return {};
  // The view ends at the zero that closes the entry. It points into the static table, which
  // EncDecomposeBE relies on.
  return &kDecompositions[*start + 1];
}

std::optional<char16_t> EncMirrorChar(char16_t unit) { return FindPair(kMirrored, unit); }

std::optional<char16_t> EncSymbolToGreek(char16_t unit) { return FindPair(kSymbolToGreek, unit); }

std::optional<char16_t> EncThaiVariantToBase(char16_t previous, char16_t unit) {
  // The cast makes units below U+F700 wrap to a large index, so one comparison rejects both sides:
  // U+0041 gives 0x0941.
  const size_t index = static_cast<char16_t>(unit - kFirstThaiVariant);
  const bool follows_thai = previous >= 0x0E00 && previous <= 0x0E7F;
  if (!follows_thai || index >= std::size(kThaiVariantBases)) return std::nullopt;
  return kThaiVariantBases[index];
}

const char16_t* EncUCSStrstr(const char16_t* haystack, const char16_t* needle) {
  // Whole units are compared, so either byte order works if both strings share it.
  const size_t at = std::u16string_view(haystack).find(needle);
  return at == std::u16string_view::npos ? nullptr : haystack + at;
}

char16_t EncUCSToUpper(char16_t unit) { return SwapBytes(ToUpperCase(SwapBytes(unit))); }

char16_t* EncUCSStrToUpper(char16_t* string) {
  for (char16_t* unit = string; *unit; ++unit) *unit = EncUCSToUpper(*unit);
  return string;
}

const char16_t* EncDecomposeBE(char16_t unit) {
  static const auto big_endian = [] {
    std::array<char16_t, std::size(kDecompositions)> swapped;
    std::ranges::transform(kDecompositions, swapped.begin(), SwapBytes);
    return swapped;
  }();
  const std::u16string_view units = EncDecompose(SwapBytes(unit));
  // The swapped copy has the layout of the table, so an offset in one holds in the other.
  return units.empty() ? nullptr : &big_endian[units.data() - kDecompositions];
}

}  // namespace zolf
