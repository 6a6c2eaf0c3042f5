/*
 * Turns a font's /Encoding and /ToUnicode into records of glyph names, code tables, CMaps and text
 * encoders. PDFontComputeEncodingIndex comes first and reduces /Encoding to an index;
 * PDFontAcquireEncodingRec later turns that index into a record and keeps it in the font. Indexes
 * below kPDFirstDocumentEncoding stand for built-in encodings, whose records are kept per thread,
 * except kPDBuiltInEncoding, whose record is the font's own. Higher indexes point at slots in the
 * document's font resources, which are filled when a font first needs them. A ToUnicode record has
 * no index and belongs to its font.
 */
#include "fonts/encoding_record.h"

#include <numeric>

#include "cmap/builder.h"
#include "cmap/named_cmaps.h"
#include "cmap/parser.h"
#include "fonts/font_table.h"
#include "fonts/problems.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

constexpr size_t kBuiltInCount = 6;
constexpr uint8_t kFirstPrintable = ' ';
constexpr uint8_t kLastPrintable = '~';

struct BuiltInEncodings {
  static constexpr Layer kLayer = Layer::kFonts;

  // Indexed by the value of NamedEncoding; an entry is null until it is first asked for.
  std::array<Ref<PDEncodingRec>, kBuiltInCount> records;
};

uint16_t CodeIn(NamedEncoding encoding, const char* name) {
  const auto code = CodeOfGlyphName(encoding, name);
  return code ? *code : kNoCode;
}

// The two quotation marks differ between the encodings, so they always carry their names.
bool KeepsASCIIGlyph(const char* name, size_t code) {
  // The tests for range and null come before the comparison, which could not take a null name.
  return code >= kFirstPrintable && code <= kLastPrintable && code != '\'' && code != '`' && name &&
         std::string_view(name) == EncodingGlyphNames(NamedEncoding::kLatin1)[code];
}

// Leaves null wherever an ASCII code has its usual glyph, so a name in the result marks a code
// that needs one. In WinAnsiEncoding code 65 becomes null, but code 39 keeps its name. Latin1 is
// the yardstick for the others and is returned whole.
GlyphNames BuiltInNames(NamedEncoding encoding) {
  GlyphNames names = EncodingGlyphNames(encoding);
  if (encoding == NamedEncoding::kLatin1) return names;
  for (size_t code = 0; code < names.size(); ++code) {
    if (KeepsASCIIGlyph(names[code], code)) {
      names[code] = nullptr;
    } else if (code > kLastPrintable && !names[code]) {
      // ISO 32000-1, D.2: WinAnsiEncoding shows its unused codes as bullets.
      if (encoding == NamedEncoding::kWinAnsi) names[code] = "bullet";
      // In the encodings not handled here, an unused code stays null and so counts as undefined in
      // BuildBuiltInRec.
      if (encoding == NamedEncoding::kMacRoman || encoding == NamedEncoding::kStandard) {
        names[code] = kNotdefName;
      }
    }
  }
  if (encoding == NamedEncoding::kWinAnsi) {
    names[1] = "dotlessi";
    names[2] = "caron";
  }
  return names;
}

// The CMap is made from the names, so they must be complete before this is called.
Ref<PDEncodingRec> WithConverters(Ref<PDEncodingRec> record) {
  record->cmap = PDCMapNewSingleByte(record->names);
  record->text_encoder = PDEncodeNewByteEncoder();
  return record;
}

// Fills the code tables in two steps: a defined code first stands for itself, then a code with a
// name of its own is looked up by that name in the two target encodings. MacRoman's 128,
// Adieresis, thus gets 196 as its host code, while its 65 has a null name and stays 65.
Ref<PDEncodingRec> BuildBuiltInRec(NamedEncoding encoding) {
  auto record = MakeRef<PDEncodingRec>();
  record->base = encoding;
  record->names = BuiltInNames(encoding);
  const bool keeps_codes =
      encoding == NamedEncoding::kMacExpert || encoding == NamedEncoding::kPDFDoc;
  // The counter is wider than a code because it has to reach 256 to end the loop.
  for (uint16_t code = 0; code < record->names.size(); ++code) {
    const char* name = record->names[code];
    // GlyphName falls back on the base, so ASCII codes whose names were nulled still count as
    // defined. The carriage return counts without any name.
    const bool defined = code == '\r' || record->GlyphName(static_cast<uint8_t>(code));
    record->host_codes[code] = record->pdf_doc_codes[code] = defined ? code : kNoCode;
    if (name && !keeps_codes) {
      record->host_codes[code] = CodeIn(NamedEncoding::kWinAnsi, name);
      record->pdf_doc_codes[code] = CodeIn(NamedEncoding::kPDFDoc, name);
    }
  }
  return WithConverters(std::move(record));
}

// Overlays the names on whatever the record holds. [65 /B /C 200 /D] names codes 65, 66 and 200.
// An element that fits nowhere ends the reading, and the names before it stay. If a code is named
// twice, the later name wins.
void ApplyDifferences(CosArray differences, PDEncodingRec& record) {
  bool foreign = false;
  bool expert = false;
  // Names that come before any number start at code 0.
  int64_t code = 0;
  bool after_code = false;
  for (CosValue element : differences) {
    if (const auto number = element.AsInt()) {
      // A code names the glyph of the code: two in a row make the array unreadable from there.
      if (after_code) break;
      code = *number;
      after_code = true;
      continue;
    }
    after_code = false;
    const auto atom = element.AsName();
    // The code is checked before it is used as an index, so a run of names that passes 255 stops
    // there.
    if (!atom || code < 0 || code > UINT8_MAX) break;
    const auto at = static_cast<size_t>(code++);
    const char* name = KSAtomGetString(*atom);
    record.names[at] = name;
    record.differs[at] = true;
    record.host_codes[at] = CodeIn(NamedEncoding::kWinAnsi, name);
    record.pdf_doc_codes[at] = CodeIn(NamedEncoding::kPDFDoc, name);
    // A glyph that PDFDocEncoding lacks makes the character set foreign. One such glyph found in
    // MacExpertEncoding is enough to call the set expert; otherwise it is unknown.
    if (record.pdf_doc_codes[at] == kNoCode && std::string_view(name) != kNotdefName) {
      foreign = true;
      expert = expert || CodeOfGlyphName(NamedEncoding::kMacExpert, name);
    }
  }
  if (foreign) record.char_set = expert ? kPDExpertCharSet : kPDUnknownCharSet;
}

// The built-in encoding that an encoding dictionary starts from, or kPDBuiltInEncoding.
int32_t BaseIndexOf(CosDict encoding, PDCharSet char_set) {
  // A name that is present decides alone: if it is not one of the known three, the result is
  // kPDBuiltInEncoding even for a standard Roman font. The character set matters only when there
  // is no name.
  const CosValue base = encoding.Get(atoms::BaseEncoding);
  if (base.IsName()) return BuiltInEncodingIndex(base);
  return char_set == kPDStandardRomanCharSet ? kPDStandardEncoding : kPDBuiltInEncoding;
}

Ref<PDEncodingRec> BuildSimpleRec(PDFont font) {
  const CosDict encoding = font->dict.FindDict(atoms::Encoding);
  auto record = MakeRef<PDEncodingRec>();
  record->char_set = font->char_set;
  if (font->encoding_index == kPDBuiltInEncoding) return record;

  const int32_t base_index = BaseIndexOf(encoding, font->char_set);
  if (base_index == kPDBuiltInEncoding) {
    // Without a known base each code stands for itself, until /Differences names it.
    std::iota(record->host_codes.begin(), record->host_codes.end(), 0);
    record->pdf_doc_codes = record->host_codes;
  } else {
    // The tables are copied, since the differences applied below must not reach the built-in
    // record that other fonts use.
    const PDEncodingRec& base = *PDGetBuiltInEncodingRec(static_cast<NamedEncoding>(base_index));
    record->base = base.base;
    record->names = base.names;
    record->host_codes = base.host_codes;
    record->pdf_doc_codes = base.pdf_doc_codes;
  }
  // Has to follow the base, whose tables would otherwise overwrite the differences.
  ApplyDifferences(encoding.FindArray(atoms::Differences), *record);
  // The host's own Symbol font has its glyphs in the Symbol encoding.
  if (font->name == "Symbol") {
    for (uint16_t code = 0; code < record->names.size(); ++code) {
      const char* name = record->names[code];
      // Replaces the WinAnsi codes set above. A name that the Symbol encoding lacks gives kNoCode,
      // and a code without a name stands for itself.
      record->host_codes[code] = name ? CodeIn(NamedEncoding::kSymbol, name) : code;
    }
  }
  return record;
}

// Catches the error only to report a missing CMap against this font, then raises it again. An
// entry that is neither a name nor a stream yields no CMap and is raised as corrupt.
Ref<PDCMap> LoadCMap(PDFont font, KSAtom key, Bytes* sample, CMapCodeBound bound) {
  Ref<PDCMap> cmap;
  const KSErrorCode error =
      Try([&] { cmap = PDCMapNewFromCosObj(font->dict.Get(key), sample, bound); });
  if (error == kErrMissingCMap) PDFontReportMissingCMap(font);
  if (error != 0) Raise(error);
  Require(cmap, kErrCorruptCMap);
  return cmap;
}

Ref<PDEncodingRec> BuildEncodingRec(PDFont font) {
  if (!font->IsType0()) return WithConverters(BuildSimpleRec(font));
  auto record = MakeRef<PDEncodingRec>();
  record->cmap = LoadCMap(font, atoms::Encoding, nullptr, CMapCodeBound::kCodespaces);
  record->text_encoder = PDEncodeNewCIDEncoder(record->cmap, AtomName(font->collection));
  return record;
}

// Judges by the stream's dictionary alone; its data is not read here.
bool IsCMapStream(CosStream stream) {
  const CosValue info = stream.Get(atoms::CIDSystemInfo);
  return stream.HasName(atoms::Type, atoms::CMap) && (info.IsDict() || info.IsArray()) &&
         stream.Get(atoms::Length).IsInteger();
}

// The index that an /Encoding value comes to without a record of its own; none when it needs one.
std::optional<int32_t> IndexWithoutRecord(PDFont font, CosValue encoding) {
  if (encoding.IsName()) {
    const int32_t index = BuiltInEncodingIndex(encoding);
    // For a Type 0 font any other name is taken for a CMap's, such as Identity-H, and the CMap
    // needs a record to hold it.
    if (index == kPDBuiltInEncoding && font->IsType0()) return std::nullopt;
    return index;
  }
  if (IsCMapStream(encoding)) return std::nullopt;
  if (font->IsType0() || !encoding.IsDict()) return kPDBuiltInEncoding;

  const CosDict dict = encoding;
  const CosArray differences = dict.FindArray(atoms::Differences);
  const int32_t base = BaseIndexOf(dict, font->char_set);
  // A dictionary that only names a base is the same as that name, so {/BaseEncoding
  // /WinAnsiEncoding} shares the built-in record. A standard Roman font whose dictionary names no
  // base does not pass here and gets a record.
  if (dict.Get(atoms::BaseEncoding).IsName() && !differences) return base;
  if (base == kPDBuiltInEncoding && differences.empty()) return base;
  return std::nullopt;
}

int32_t PDDocGetEncodingIndex(PDFont font, CosValue encoding) {
  DocResourcesRec& resources = font->resources;
  // A record is built for the kind of font that first asks for it, so the fonts of each kind
  // share theirs apart.
  CosObjMap<int32_t>& indexes = resources.encoding_indexes[font->IsType0() ? 1 : 0];
  const auto known = indexes.find(encoding);
  if (known != indexes.end()) return known->second;
  if (const auto index = IndexWithoutRecord(font, encoding)) return *index;

  // The index is taken from the size before the slot is added, so it points at the new, still
  // empty slot. With two slots in use, the next index is kPDFirstDocumentEncoding + 2.
  const int32_t index = kPDFirstDocumentEncoding + static_cast<int32_t>(resources.encodings.size());
  resources.encodings.emplace_back();
  // Only an indirect object can be recognized when another font refers to it; a direct one takes a
  // new slot on each call.
  if (encoding.IsIndirect()) indexes[encoding] = index;
  return index;
}

}  // namespace

// Returns null if neither the code itself nor the base has a name.
const char* PDEncodingRec::GlyphName(uint8_t code) const {
  return names[code] || !base ? names[code] : EncodingGlyphNames(*base)[code];
}

const Ref<PDEncodingRec>& PDGetBuiltInEncodingRec(NamedEncoding encoding) {
  // The checked access throws for an encoding beyond the six instead of reading past the array.
  Ref<PDEncodingRec>& record =
      ThreadSlot<BuiltInEncodings>().records.at(static_cast<size_t>(encoding));
  if (!record) record = BuildBuiltInRec(encoding);
  return record;
}

// The result stays in the font until PDFontFreeMemory drops it, so a changed index takes effect
// only after that call.
const Ref<PDEncodingRec>& PDFontAcquireEncodingRec(PDFont font) {
  if (font->encoding) return font->encoding;
  // A font made from a name alone shows host codes, which are drawn, measured and read as
  // WinAnsiEncoding's.
  if (font->Has(kFontFromName)) {
    return font->encoding = PDGetBuiltInEncodingRec(NamedEncoding::kWinAnsi);
  }
  const int32_t index = font->encoding_index;
  if (index == kPDBuiltInEncoding) return font->encoding = BuildEncodingRec(font);
  if (index < kPDFirstDocumentEncoding) {
    return font->encoding = PDGetBuiltInEncodingRec(static_cast<NamedEncoding>(index));
  }
  Ref<PDEncodingRec>& shared =
      font->resources.encodings[static_cast<size_t>(index - kPDFirstDocumentEncoding)];
  // The first font to get here builds the record, and later fonts with the same index take that
  // one. If building raises, the slot stays empty and the next call tries again.
  if (!shared) shared = BuildEncodingRec(font);
  return font->encoding = shared;
}

const PDEncodingRec* PDFontGetEncodingRec(PDFont font) {
  if (font->encoding_index == kPDBuiltInEncoding && !font->Has(kFontFromName)) return nullptr;
  return PDFontAcquireEncodingRec(font).get();
}

const Ref<PDEncodingRec>& PDFontAcquireUCSRec(PDFont font) {
  if (font->to_unicode) return font->to_unicode;
  auto record = MakeRef<PDEncodingRec>();
  record->cmap = LoadCMap(font, atoms::ToUnicode, &record->sample, CMapCodeBound::kMappings);
  record->text_encoder = PDEncodeNewUnicodeEncoder(record->cmap);
  CMapBuilder mappings;
  // Copied into a builder only to learn whether the CMap has any mappings.
  record->cmap->CopyTo(mappings);
  record->maps_nothing = !mappings.has_mappings();
  // Stored last, so a CMap that fails to load leaves nothing behind in the font.
  return font->to_unicode = std::move(record);
}

const GlyphNames* PDFontGetFallbackGlyphNames(PDFont font) {
  const GlyphNames* standard = &EncodingGlyphNames(NamedEncoding::kStandard);
  if (font->encoding_index < kPDFirstDocumentEncoding) {
    const int32_t index = font->encoding_index;
    return index >= kPDMacRomanEncoding && index <= kPDWinAnsiEncoding ? standard : nullptr;
  }
  // A document encoding with a base always falls back. One without does so only for a standard
  // Roman font that is not embedded, as an embedded program can have names of its own.
  if (PDFontAcquireEncodingRec(font)->base) return standard;
  return font->char_set == kPDStandardRomanCharSet && !PDFontCheckEmbedded(font) ? standard
                                                                                 : nullptr;
}

int32_t BuiltInEncodingIndex(CosValue name) {
  if (name.IsName(atoms::MacRomanEncoding)) return kPDMacRomanEncoding;
  if (name.IsName(atoms::MacExpertEncoding)) return kPDMacExpertEncoding;
  return name.IsName(atoms::WinAnsiEncoding) ? kPDWinAnsiEncoding : kPDBuiltInEncoding;
}

void PDFontComputeEncodingIndex(PDFont font) {
  // Must come first: the cached record, widths and binding were made for the old index.
  PDFontFreeMemory(font);
  font->encoding_index = PDDocGetEncodingIndex(font, font->dict.Get(atoms::Encoding));
  // A standard Roman font is not left with kPDBuiltInEncoding, so it gets names from
  // StandardEncoding.
  if (font->encoding_index == kPDBuiltInEncoding && font->char_set == kPDStandardRomanCharSet) {
    font->encoding_index = kPDStandardEncoding;
  }
}

namespace {

// An embedded CMap may name its parent in its stream dictionary as well as by "usecmap": a
// predefined CMap's name, or another CMap stream with a parent of its own (ISO 32000-1, 9.7.5.3).
// A parent that cannot be found, or a chain deeper than the bound (a loop), leaves the CMap
// without one, as the entry were absent.
Ref<PDCMap> ParseCMapStream(CosStream stream, Bytes* sample, int depth, CMapCodeBound bound) {
  Ref<PDCMap> parent;
  const CosValue used = stream.Get(atoms::UseCMap);
  if (const auto name = used.AsCosName()) {
    parent = PDCMapFindByName(name->Text());
  } else if (used.IsStream() && depth < limits::kCMapUseDepth) {
    // A parent gets no sample buffer, so the sample comes from the outermost CMap alone. The depth
    // grows by one with each stream, which ends a chain that leads back to itself.
    parent = ParseCMapStream(used.AsStream(), nullptr, depth + 1, bound);
  }
  return PDCMapParse(stream.ReadAll(), sample, parent.get(), bound);
}

}  // namespace

Ref<PDCMap> PDCMapNewFromCosObj(CosValue object, Bytes* sample, CMapCodeBound bound) {
  if (const auto name = object.AsCosName()) return PDCMapByName(name->Text());
  if (!object.IsStream()) return nullptr;
  return ParseCMapStream(object.AsStream(), sample, 0, bound);
}

}  // namespace zolf
