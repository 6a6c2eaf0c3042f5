/*
 * Turns glyph names into characters. ReadName drops the suffix and splits the rest at underscores,
 * ReadPart resolves each part through the packed glyph list or as hexadecimal, and the characters
 * go to a callback that the public functions supply to encode or count them. Characters may have
 * been emitted before a later part fails, so a caller must check the result before it uses what it
 * collected.
 */
#include "glyphs/glyph_names.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "values/encoding/unicode.h"

namespace zolf {
namespace {

struct GlyphListEntry {
  const char* name;
  char16_t text[4];  // Unused units are 0.
};

#include "glyphs/generated/glyph_list.inc"

// The generated lists point at their names, and pointers in a library are relocated, so written to,
// in every process that maps it. Packed at compile time, with each name an offset into one block,
// the lists stay read-only data that only a look-up touches.
struct PackedEntry {
  uint32_t name;  // offset in the block of names
  char16_t text[4];
};

template <size_t kCount, size_t kNameBytes>
struct PackedList {
  std::array<PackedEntry, kCount> entries;
  std::array<char, kNameBytes> names;  // each ends in a 0
};

// Counts a terminating 0 for each name, exactly as Pack writes them; the two must agree, or the
// block has the wrong size.
template <const auto& kList>
constexpr size_t NameBytes() {
  size_t bytes = 0;
  for (const GlyphListEntry& entry : kList) bytes += std::string_view(entry.name).size() + 1;
  return bytes;
}

template <const auto& kList>
constexpr auto Pack() {
  PackedList<std::size(kList), NameBytes<kList>()> packed{};
  uint32_t end = 0;
  for (size_t i = 0; i < std::size(kList); ++i) {
    // Names "A" and "AE" would get offsets 0 and 2 and fill 5 bytes.
    packed.entries[i].name = end;
    std::ranges::copy(kList[i].text, packed.entries[i].text);
    for (const char letter : std::string_view(kList[i].name)) packed.names[end++] = letter;
    packed.names[end++] = 0;
  }
  return packed;
}

constexpr auto kPackedGlyphList = Pack<kGlyphList>();
constexpr auto kPackedDingbatList = Pack<kDingbatList>();

constexpr char32_t kFirstHighSurrogate = 0xD800;
constexpr char32_t kFirstLowSurrogate = 0xDC00;
constexpr char32_t kFirstSupplementary = 0x10000;

// A binary search, so the generated lists must be sorted by name in the byte order of
// std::string_view. Null when the name is not listed.
template <const auto& kList>
const PackedEntry* Find(std::string_view name) {
  const auto name_of = [](const PackedEntry& entry) {
    return std::string_view(kList.names.data() + entry.name);
  };
  const auto& list = kList.entries;
  const auto found = std::partition_point(
      list.begin(), list.end(), [&](const PackedEntry& entry) { return name_of(entry) < name; });
  return found != list.end() && name_of(*found) == name ? &*found : nullptr;
}

std::optional<char32_t> ParseCharacter(std::string_view hex) {
  uint32_t value = 0;
  const char* end = hex.data() + hex.size();
  // from_chars stops at the first character that is not a hexadecimal digit, so anything left over
  // rejects the whole group. Callers pass at most six digits, which cannot overflow 32 bits.
  if (std::from_chars(hex.data(), end, value, 16).ptr != end) return std::nullopt;
  if (!IsScalarValue(value)) return std::nullopt;
  return value;
}

// Calls `emit` with each character of one part of a name; false when the part stands for nothing.
template <typename Emit>
bool ReadPart(std::string_view part, Emit emit) {
  // The list comes first, so a listed name that happens to begin with "u" or "uni" is not taken
  // for hexadecimal.
  if (const PackedEntry* entry = Find<kPackedGlyphList>(part)) {
    for (char16_t unit : entry->text) {
      if (unit != 0) emit(unit);
    }
    return true;
  }
  size_t digits = 4;
  if (part.starts_with("uni")) {
    part.remove_prefix(3);
  } else if (part.starts_with('u') && part.size() >= 5 && part.size() <= 7) {
    part.remove_prefix(1);
    // The whole remainder is one character of four to six digits, so the loop below runs once.
    // After "uni" it runs once for every four digits: "uni00410042" emits U+0041 and U+0042.
    digits = part.size();
  } else {
    return false;
  }
  if (part.empty() || part.size() % digits != 0) return false;
  for (; !part.empty(); part.remove_prefix(digits)) {
    const auto character = ParseCharacter(part.substr(0, digits));
    if (!character) return false;
    emit(*character);
  }
  return true;
}

template <typename Emit>
bool ReadName(std::string_view name, Emit emit) {
  // Without a period, find gives npos and substr keeps the whole name. "f_i.alt" leaves the parts
  // "f" and "i".
  name = name.substr(0, name.find('.'));
  for (;;) {
    const size_t end = name.find('_');
    if (!ReadPart(name.substr(0, end), emit)) return false;
    if (end == std::string_view::npos) return true;
    name.remove_prefix(end + 1);
  }
}

}  // namespace

size_t GlyphNameToUTF16(std::string_view name, std::span<char16_t> out) {
  size_t count = 0;
  const auto put = [&](char32_t unit) {
    if (count < out.size()) out[count] = static_cast<char16_t>(unit);
    // Counts on past the end of `out`, so that the final comparison notices text that does not
    // fit; `out` may then be partly written although the result is 0.
    ++count;
  };
  const bool known = ReadName(name, [&](char32_t character) {
    if (character < kFirstSupplementary) return put(character);
    // U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D; its low ten bits 0x200 give
    // 0xDE00.
    put(kFirstHighSurrogate + ((character - kFirstSupplementary) >> 10));
    put(kFirstLowSurrogate + (character & 0x3FF));
  });
  return known && count <= out.size() ? count : 0;
}

char32_t GlyphNameToUnicode(std::string_view name) {
  char32_t last = 0;
  size_t count = 0;
  const bool known = ReadName(name, [&](char32_t character) {
    last = character;
    ++count;
  });
  return known && count == 1 ? last : 0;
}

char32_t DingbatNameToUnicode(std::string_view name) {
  const PackedEntry* entry = Find<kPackedDingbatList>(name);
  // Names outside the dingbat list still go through the general rules.
  return entry ? entry->text[0] : GlyphNameToUnicode(name);
}

}  // namespace zolf
