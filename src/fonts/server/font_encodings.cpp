#include "fonts/server/font_encodings.h"

#include <algorithm>
#include <string_view>

#include "fonts/encoding_record.h"
#include "fonts/font_table.h"
#include "fonts/metrics.h"
#include "fonts/problems.h"
#include "fonts/server/font_names.h"
#include "fonts/server/matching.h"
#include "glyphs/face.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

// All that goes into an encoding besides the font's encoding record.
enum EncodingTrait : uint32_t {
  kOwnProgram = 0x1,
  kLatin = 0x2,
  kStatesBase = 0x4,  // The PDF font names a base encoding.
  kServesSymbol = 0x8,
  kServesDingbats = 0x10,
};

uint32_t TraitsOf(PDFont font, GlyphOrigin origin) {
  const CosValue stated = font->dict.Get(atoms::Encoding);
  uint32_t traits = font->char_set == kPDStandardRomanCharSet ? kLatin : 0u;
  if (stated.IsName() || stated.AsDict().Has(atoms::BaseEncoding)) traits |= kStatesBase;
  if (origin == GlyphOrigin::kOwnProgram) return traits | kOwnProgram;
  const auto group = FindAliasGroup(SplitStyleSuffix(CleanFontName(font->name)).base);
  if (group == StandardFont::kSymbol) traits |= kServesSymbol;
  if (group == StandardFont::kZapfDingbats) traits |= kServesDingbats;
  return traits;
}

// Symbol and ZapfDingbats have none of the glyphs of a Latin base encoding, so only /Differences
// counts, and only as far as it names their glyphs.
void FillForSymbolFont(const PDEncodingRec& record, NamedEncoding own, GXEncoding& encoding) {
  encoding.names = EncodingGlyphNames(own);
  encoding.symbolic = true;
  for (size_t code = 0; code < encoding.names.size(); ++code) {
    if (record.differs[code] && CodeOfGlyphName(own, record.names[code])) {
      encoding.names[code] = record.names[code];
    }
  }
}

// The name that the base encoding gives a code; null for one that it leaves undefined.
const char* BaseName(const PDEncodingRec& record, uint8_t code) {
  if (!record.base) return nullptr;
  if (record.base == NamedEncoding::kMacRoman) {
    return EncodingGlyphNames(NamedEncoding::kMacOSRoman)[code];
  }
  const char* name = record.GlyphName(code);
  return name && std::string_view(name) != kNotdefName ? name : nullptr;
}

Ref<GXEncoding> MakeSimpleEncoding(const PDEncodingRec& record, uint32_t traits) {
  auto encoding = MakeRef<GXEncoding>();
  if (traits & (kServesSymbol | kServesDingbats)) {
    const bool symbol = traits & kServesSymbol;
    FillForSymbolFont(record, symbol ? NamedEncoding::kSymbol : NamedEncoding::kZapfDingbats,
                      *encoding);
    return encoding;
  }
  encoding->symbolic = !(traits & kLatin);
  if (traits & kLatin) encoding->default_names = &EncodingGlyphNames(NamedEncoding::kStandard);

  // Unless a base is named, an embedded program's own encoding is the base (ISO 32000-1, 9.6.6.1).
  const bool own_program = traits & kOwnProgram;
  const bool use_base = record.base && (!own_program || (traits & kStatesBase));
  for (size_t code = 0; code < encoding->names.size(); ++code) {
    const char*& name = encoding->names[code];
    if (record.differs[code]) {
      name = record.names[code];
    } else if (use_base) {
      name = BaseName(record, static_cast<uint8_t>(code));
      // Another font's own encoding would put a stray glyph there.
      if (!name && !own_program) name = "space";
    }
  }
  return encoding;
}

// The names whose glyphs are apt to sit elsewhere in a Macintosh cmap, in sorted order.
constexpr std::string_view kSymbolCheckNames[] = {
    "Delta",        "Euro",        "Omega",    "apple",     "approxequal",
    "greaterequal", "infinity",    "integral", "lessequal", "lozenge",
    "notequal",     "partialdiff", "pi",       "radical",   "summation"};

bool IsSymbolCheckName(const char* name) {
  return name && std::ranges::binary_search(kSymbolCheckNames, std::string_view(name));
}

Ref<GXEncoding> LookingUp(const GXEncoding& encoding, bool by_code) {
  Ref<GXEncoding> copy = GXEncoding::NewFromGlyphNames(encoding.names);
  copy->default_names = encoding.default_names;
  copy->symbolic = by_code;
  return copy;
}

}  // namespace

void CheckTrueTypeEncoding(PDFont font, const GXFontDict& bound, const GXEncoding& encoding) {
  if (font->subtype != atoms::TrueType || font->encoding_index < kPDFirstDocumentEncoding ||
      font->char_set != kPDStandardRomanCharSet ||
      bound.technology() != FontTechnology::kTrueType) {
    return;
  }
  const Face* face = bound.face();
  if (!face || face->HasCmap(3, 1) || !face->HasCmap(1, 0)) return;
  const Ref<GXEncoding> by_name = LookingUp(encoding, false);
  const Ref<GXEncoding> by_code = LookingUp(encoding, true);
  for (uint32_t code = 0; code < encoding.names.size(); ++code) {
    if (!IsSymbolCheckName(encoding.NameOf(static_cast<uint8_t>(code)))) continue;
    if (bound.FindGlyph(*by_name, code) != bound.FindGlyph(*by_code, code)) {
      return PDFontReportProblem(font, kErrBadFontEncoding);
    }
  }
}

Ref<GXEncoding> GetFontEncoding(PDFont font, GlyphOrigin origin) {
  if (!font->IsSimple()) return PDFontGetCIDToGIDMap(font);
  const uint32_t traits = TraitsOf(font, origin);
  const Ref<PDEncodingRec> record = PDFontAcquireEncodingRec(font);
  Ref<GXEncoding>& shared = font->resources.server.encodings[{font->encoding_index, traits}];
  if (!shared) shared = MakeSimpleEncoding(*record, traits);
  return shared;
}

}  // namespace zolf
