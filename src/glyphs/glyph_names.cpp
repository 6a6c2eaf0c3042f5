#include "glyphs/glyph_names.h"

#include <algorithm>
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

constexpr char32_t kFirstHighSurrogate = 0xD800;
constexpr char32_t kFirstLowSurrogate = 0xDC00;
constexpr char32_t kFirstSupplementary = 0x10000;

const GlyphListEntry* Find(std::span<const GlyphListEntry> list, std::string_view name) {
  const auto found = std::partition_point(
      list.begin(), list.end(), [&](const GlyphListEntry& entry) { return entry.name < name; });
  return found != list.end() && found->name == name ? &*found : nullptr;
}

std::optional<char32_t> ParseCharacter(std::string_view hex) {
  uint32_t value = 0;
  const char* end = hex.data() + hex.size();
  if (std::from_chars(hex.data(), end, value, 16).ptr != end) return std::nullopt;
  if (!IsScalarValue(value)) return std::nullopt;
  return value;
}

// Calls `emit` with each character of one part of a name; false when the part stands for nothing.
template <typename Emit>
bool ReadPart(std::string_view part, Emit emit) {
  if (const GlyphListEntry* entry = Find(kGlyphList, part)) {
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
    ++count;
  };
  const bool known = ReadName(name, [&](char32_t character) {
    if (character < kFirstSupplementary) return put(character);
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
  const GlyphListEntry* entry = Find(kDingbatList, name);
  return entry ? entry->text[0] : GlyphNameToUnicode(name);
}

}  // namespace zolf
