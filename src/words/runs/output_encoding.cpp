/*
 * Spells glyphs as bytes where the two-byte Unicode path of Spell does not serve. SpellSlowly uses
 * the code that FontMapping has already stored in the glyph, or else looks up the Latin-1 name of
 * its unit, then tries the host conversion and at last a space. Both lookups go through CodeIn,
 * which tries the exact name, then the name without its variant suffix, then names that look
 * alike.
 */
#include "words/runs/output_encoding.h"

#include "glyphs/encodings.h"
#include "values/encoding/code_pages.h"
#include "values/encoding/unicode.h"
#include "zolf/host_text.h"
#include "zolf/word.h"

namespace zolf::words {
namespace {

constexpr const char* kLigatureNames[] = {"fi", "fl", "ff", "ffi", "ffl", "ch", "cl",   "ct",
                                          "ll", "ss", "fs", "st",  "oe",  "OE", nullptr};
constexpr std::string_view kVariantSuffixes[] = {"superior", "inferior", "small", "oldstyle",
                                                 "swash"};
// The glyphs of a row can stand in for each other.
constexpr std::array<std::string_view, 5> kLookAlikes[] = {
    {"quotesingle", "quoteright", "quoteleft"},
    {"quotedbl", "quotedblright", "quotedblleft"},
    {"tilde", "asciitilde"},
    {"dotlessi", "i"},
    {"hungarumlaut", "dieresis"},
    {"ring", "degree", "bullet", "period", "periodcentered"},
    {"dagger", "asterisk", "daggerdbl"},
    {"hyphen"}};
// What is left of a glyph name without its suffix is looked up by at most this many characters.
constexpr size_t kLongestPlainName = 29;

uint16_t FindName(const char* const* names, std::string_view name, uint8_t preferred) {
  // A name can stand at several codes of a table. The preferred code wins if it has the name;
  // otherwise the lowest one does.
  if (names[preferred] && name == names[preferred]) return preferred;
  // The counter is wider than a byte because a uint8_t could never exceed 255 and the loop would
  // not end.
  for (uint16_t code = 0; code <= UINT8_MAX; ++code) {
    if (names[code] && name == names[code]) return code;
  }
  return kNoOutputCode;
}

Spelling SpellingOf(std::string_view bytes, uint8_t flags) {
  Spelling spelling{.size = static_cast<uint8_t>(std::min<size_t>(bytes.size(), 4)),
                    .flags = flags};
  std::copy_n(bytes.begin(), spelling.size, spelling.bytes.begin());
  return spelling;
}

// In bytes the code is spelt as it is, so the first unit of a code of odd length has one byte.
Spelling SpellUnmapped(const Glyph& glyph, OutputMode mode) {
  const String unit = ToBigEndian({&glyph.unit, 1});
  // The one-byte code 41 is held as the unit 0x0041; dropping the leading 00 gives back the single
  // byte 41.
  const bool is_half = mode != OutputMode::kUnicode && glyph.code_bytes % 2 == 1;
  return SpellingOf(std::string_view(unit).substr(is_half), kPDCharUnmappedCode);
}

}  // namespace

std::string_view WithoutVariantSuffix(std::string_view glyph_name) {
  for (const std::string_view suffix : kVariantSuffixes) {
    // The search starts at the second character, so what is left is never empty: the name small by
    // itself has no suffix to cut.
    const size_t at = glyph_name.find(suffix, 1);
    if (at != glyph_name.npos) return glyph_name.substr(0, at);
  }
  return {};
}

bool OutputEncoding::IsLigatureName(std::string_view name) const {
  // A ligature is spelt by its name, and no ligature has more than five letters.
  constexpr size_t kLongestLigature = 5;
  if (name.size() > kLongestLigature) return false;
  for (const char* const* entry = ligatures ? ligatures : kLigatureNames; *entry; ++entry) {
    if (name == *entry) return true;
  }
  return false;
}

const char* const* OutputEncoding::DefaultNames() {
  return EncodingGlyphNames(NamedEncoding::kWinAnsi).data();
}

uint16_t OutputEncoding::CodeIn(const char* const* table, std::string_view name,
                                uint8_t preferred) {
  uint16_t code = FindName(table, name, preferred);
  if (code != kNoOutputCode) return code;
  const std::string_view plain = WithoutVariantSuffix(name);
  // The preferred code belonged to the full name, so it is not passed on. Look-alikes are then
  // sought for the shortened name only.
  if (!plain.empty()) return CodeIn(table, plain.substr(0, kLongestPlainName), 0);
  for (const auto& group : kLookAlikes) {
    if (std::ranges::find(group, name) == group.end()) continue;
    for (const std::string_view other : group) {
      // The first name in the row that the table has wins, so the order within a row is the order
      // of preference.
      if (code == kNoOutputCode && !other.empty()) code = FindName(table, other, 0);
    }
  }
  return code;
}

Spelling OutputEncoding::SpellSlowly(const Glyph& glyph) const {
  if (glyph.Has(kUnmapped)) return SpellUnmapped(glyph, mode);
  uint16_t code = glyph.output_code;
  if (code == kNoOutputCode && glyph.unit <= UINT8_MAX) {
    const char* name = EncodingGlyphNames(NamedEncoding::kLatin1)[glyph.unit];
    if (name) code = CodeOf(name, static_cast<uint8_t>(glyph.unit));
  }
  if (code != kNoOutputCode) return {{static_cast<uint8_t>(code)}, 1};
  if (mode == OutputMode::kHost) {
    const String bytes = Utf16ToHost(PDGetHostEncoding(), {&glyph.unit, 1});
    if (!bytes.empty()) return SpellingOf(bytes, 0);
  }
  // A glyph with no code bytes of its own adds nothing, so a code is not replaced by more than one
  // space on their account.
  return glyph.code_bytes == 0 ? Spelling{} : SpellingOf(" ", kPDCharReplaced);
}

}  // namespace zolf::words
