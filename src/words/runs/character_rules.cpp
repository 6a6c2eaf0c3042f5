#include "words/runs/character_rules.h"

#include <algorithm>
#include <cstring>

#include "runtime/error.h"
#include "values/encoding/char_class.h"
#include "values/encoding/unicode.h"

namespace zolf::words {
namespace {

static_assert(sizeof(PDWordFinderConfig) == 80);

constexpr std::pair<char16_t, std::u16string_view> kLigatures[] = {
    {0x0152, u"OE"}, {0x0153, u"oe"},  {0xFB00, u"ff"},  {0xFB01, u"fi"},
    {0xFB02, u"fl"}, {0xFB03, u"ffi"}, {0xFB04, u"ffl"}, {0xFB06, u"st"}};

uint32_t KeyOf(std::u16string_view character) {
  return character.size() == 1 ? character[0] : uint32_t{character[0]} << 16 | character[1];
}

uint32_t TakeKey(std::u16string_view& table) {
  Require(!table.empty());
  const std::u16string_view character = TakeUnits(table);
  Require(character.size() == 2 || IsScalarValue(character[0]));
  return KeyOf(character);
}

// Makes `table` point into `copy`. False when there is no table. A copy that finds no memory
// raises kErrNoMemory: a finder without the caller's table would cut and spell words otherwise.
bool CopyTable(const char16_t*& table, uint64_t size, U16String& copy) {
  if (!table || size == 0) return false;
  Require(size >= sizeof(char16_t) && size <= INT32_MAX);
  copy.assign(table, size / sizeof(char16_t));
  table = copy.data();
  return true;
}

}  // namespace

std::u16string_view TakeUnits(std::u16string_view& text) {
  const bool is_pair = text.size() > 1 && IsHighSurrogate(text[0]) && IsLowSurrogate(text[1]);
  const std::u16string_view character = text.substr(0, is_pair ? 2 : 1);
  text.remove_prefix(character.size());
  return character;
}

CharacterRules::CharacterRules(const PDWordFinderConfig* config) {
  if (config && config->size <= sizeof config_) std::memcpy(&config_, config, config->size);
  config_.size = sizeof config_;
  if (CopyTable(config_.charTypes, config_.charTypesSize, type_table_)) IndexTypes();
  if (CopyTable(config_.decompositions, config_.decompositionsSize, decomposition_table_)) {
    IndexDecompositions();
  }
  if (config_.noLigatureExpansion) return;
  for (const auto& [ligature, letters] : kLigatures) decompositions_.emplace(ligature, letters);
}

void CharacterRules::IndexTypes() {
  for (std::u16string_view rest = type_table_; !rest.empty(); rest.remove_prefix(1)) {
    const uint32_t first = TakeKey(rest), last = TakeKey(rest);
    Require(!rest.empty());
    type_ranges_.push_back({first, last, rest[0], static_cast<uint32_t>(type_ranges_.size()), 0});
  }
  std::ranges::stable_sort(type_ranges_, {}, &TypeRange::first);
  uint32_t reach = 0;
  for (TypeRange& range : type_ranges_) range.reach = reach = std::max(reach, range.last);
}

void CharacterRules::IndexDecompositions() {
  for (std::u16string_view rest = decomposition_table_; !rest.empty();) {
    const uint32_t key = TakeKey(rest);
    const size_t length = rest.find(u'\0');
    Require(length != rest.npos);
    // A character listed twice keeps its first replacement.
    decompositions_.try_emplace(key, rest.substr(0, length));
    rest.remove_prefix(length + 1);
  }
}

// Ranges may overlap: of those that hold the key, the one listed first in the caller's table
// gives the type. The ranges that begin at or before the key are walked back only as far as some
// range could still reach it.
const CharacterRules::TypeRange* CharacterRules::FindRange(uint32_t key) const {
  auto at = std::ranges::upper_bound(type_ranges_, key, {}, &TypeRange::first);
  const TypeRange* found = nullptr;
  while (at != type_ranges_.begin()) {
    const TypeRange& range = *--at;
    if (range.reach < key) break;
    if (range.last >= key && (!found || range.order < found->order)) found = &range;
  }
  return found;
}

uint32_t CharacterRules::TypeOf(std::u16string_view character) const {
  uint32_t type = character.size() == 1 ? EncCharClass(character[0]) : kCharUnclassified;
  if (const TypeRange* range = FindRange(KeyOf(character))) {
    type = (type & ~uint32_t{UINT16_MAX}) | range->type;
  }
  if (type & kCharSpace && !follows_structure && !config_.spacesDoNotBreak) {
    type |= kCharBreakOpportunity;
  }
  return config_.preserveSpaces ? type & ~kCharSpace : type;
}

std::u16string_view CharacterRules::Decompose(std::u16string_view character) const {
  const auto found = decompositions_.find(KeyOf(character));
  return found == decompositions_.end() ? character : found->second;
}

}  // namespace zolf::words
