#include "fonts/widths.h"

#include <algorithm>
#include <cmath>

#include "cmap/collections.h"
#include "fonts/encoding_record.h"
#include "fonts/metrics.h"
#include "fonts/problems.h"
#include "glyphs/standard_fonts.h"
#include "runtime/atoms.h"
#include "values/geometry/fixed.h"
#include "values/numbers/checked.h"

namespace zolf {
namespace {

constexpr size_t kCodeCount = 256;
constexpr BasicCIDRange kPrintableASCII[] = {{' ', '~', 1}};

// The widths of a standard font, through the encoding of `font`, whose box they also set.
Ref<FontWidths> StandardWidths(PDFont font, StandardFont standard) {
  const PDEncodingRec* encoding = PDFontGetEncodingRec(font);
  const GlyphNames& own_names = EncodingGlyphNames(StandardFontEncoding(standard));
  // Symbol and ZapfDingbats are drawn without regard to a Latin base encoding.
  const bool latin = IsLatinStandardFont(standard);
  WidthTable table;
  table.widths.resize(kCodeCount);
  for (size_t code = 0; code < kCodeCount; ++code) {
    const char* name =
        encoding && (latin || encoding->differs[code]) ? encoding->names[code] : nullptr;
    const char* glyph = name ? name : own_names[code];
    // ZapfDingbats has no glyph below the space to borrow a width from: an unknown code there
    // is empty.
    const bool empty = standard == StandardFont::kZapfDingbats && code < ' ' &&
                       !(glyph && StandardGlyphWidth(standard, glyph));
    const int width = empty ? 0 : PDStdFontFindWidth(standard, glyph);
    table.widths[code] = static_cast<float>(width) / kGlyphUnitsPerEm;
  }
  font->bbox = GlyphBoxToTextSpace(PDFontGetStdMetrics(standard).fontBBox);
  return MakeRef<FontWidths>(std::move(table), uint8_t{0}, uint8_t{UINT8_MAX});
}

// From glyph space to text space.
double WidthScale(PDFont font) {
  if (!font->IsType3()) return 1.0 / kGlyphUnitsPerEm;
  double matrix[6];
  Require(font->dict.FindArray(atoms::FontMatrix).ReadNumbers(matrix), kErrPageBadType3Font);
  return matrix[0];
}

// Null when the dictionary's widths cannot be used.
Ref<FontWidths> ReadSimpleWidths(PDFont font) {
  const CosDict dict = font->dict;
  if (!dict.Has(atoms::Widths)) {
    const auto standard = StandardFontOf(font);
    return standard ? StandardWidths(font, *standard) : nullptr;
  }
  // A range that no 16-bit count holds is an error of its own, which is logged as such.
  const int32_t first = CheckedCast<int16_t>(dict.FindInt(atoms::FirstChar).value_or(0));
  const int32_t last = CheckedCast<int16_t>(dict.FindInt(atoms::LastChar).value_or(0));
  const CosArray stated = dict.FindArray(atoms::Widths);
  if (!stated || first < 0 || first > last || last > UINT8_MAX) return nullptr;

  const double scale = WidthScale(font);
  const auto to_text_space = [&](double width) {
    return static_cast<float>(std::clamp<double>(width * scale, INT16_MIN, INT16_MAX));
  };
  const double missing = PDFontGetDescriptor(font).FindNumber(atoms::MissingWidth).value_or(0);
  // The missing width is a 16-bit metric; one beyond that makes the widths unusable.
  if (!(missing >= INT16_MIN && missing <= INT16_MAX)) RaiseOutOfRange();
  WidthTable table;
  table.widths.assign(kCodeCount, to_text_space(missing));
  for (int32_t code = first; code <= last; ++code) {
    const double width = stated[code - first].AsNumber().value_or(missing);
    table.widths[static_cast<size_t>(code)] = to_text_space(width);
  }
  return MakeRef<FontWidths>(std::move(table), static_cast<uint8_t>(first),
                             static_cast<uint8_t>(last));
}

Ref<FontWidths> MakeSimpleWidths(PDFont font) {
  Ref<FontWidths> widths;
  const KSErrorCode error = TryFontData([&] { widths = ReadSimpleWidths(font); });
  if (widths) return widths;
  if (error != 0) {
    LogFontError(font->doc, error);
  } else if (!font->name.empty()) {
    PDFontReportProblem(font, kErrBadFontWidths);
  }
  return StandardWidths(font, StandardFont::kHelvetica);
}

uint16_t ToThousandths(float width) { return static_cast<uint16_t>(WidthInThousandths(width)); }

bool GetCompositeIntWidths(PDFont font, const WidthTable& table, std::span<uint16_t, 256> widths) {
  const auto known = EncOrderingBasicCIDs(AtomName(font->collection));
  bool any = false;
  for (const BasicCIDRange& range : known.empty() ? kPrintableASCII : known) {
    for (uint16_t code = range.first_code; code <= range.last_code; ++code) {
      const auto cid = static_cast<uint16_t>(range.first_cid + code - range.first_code);
      // In an unknown collection only a width of its own suggests that the CID is a Latin letter.
      if (known.empty() && !table.HasOwnWidth(cid)) continue;
      widths[code] = ToThousandths(table.Width(cid));
      any = true;
    }
  }
  return any;
}

// Two codes of one glyph get the same width.
void PairWidths(uint16_t& first, uint16_t& second) { first = second = first != 0 ? first : second; }

}  // namespace

int32_t WidthInThousandths(float width) {
  const int64_t fixed = KSDoubleToFixed(width);
  // Shifting rounds down, negative widths too.
  return static_cast<int32_t>((fixed * static_cast<int64_t>(kGlyphUnitsPerEm) + kKSFixedOne / 2) >>
                              16);
}

VerticalMetrics WidthTable::Vertical(uint16_t cid) const {
  const auto found = vertical.find(cid);
  if (found != vertical.end()) return found->second;
  return {default_displacement, {Width(cid) / 2, default_position_y}};
}

PDFontChar FontWidths::NextThroughCMap(ByteSpan& text) const {
  const CMapCode code = cmap_->Decode(text);
  Require(code.kind != CMapValueKind::kString && code.value_length <= 2, kErrCorruptCMap);
  const uint32_t cid = code.kind == CMapValueKind::kName ? code.code : code.value;
  return {code.code, static_cast<uint16_t>(cid <= UINT16_MAX ? cid : 0), code.length};
}

const Ref<FontWidths>& PDFontGetFontWidths(PDFont font) {
  if (font->widths) return font->widths;
  if (!font->IsType0()) return font->widths = MakeSimpleWidths(font);
  Ref<PDCMap> cmap = PDFontAcquireEncodingRec(font)->cmap;
  return font->widths = MakeRef<FontWidths>(PDFontReadCIDWidths(PDFontGetLeaf(font)),
                                            std::move(cmap), font->writing_mode != 0);
}

bool PDFontGetIntWidths(PDFont font, std::span<uint16_t, 256> widths, bool by_host_code) {
  const Ref<FontWidths> source = PDFontGetFontWidths(&PDFontValidate(font));
  std::fill(widths.begin(), widths.end(), 0);
  if (font->IsType0()) return GetCompositeIntWidths(font, source->table(), widths);

  for (uint16_t code = source->first_code(); code <= source->last_code(); ++code) {
    uint8_t place[2] = {static_cast<uint8_t>(code)};
    if (by_host_code && code != 0) {
      const uint8_t byte = std::exchange(place[0], 0);
      PDFontXlateToHost(font, &byte, 1, place, sizeof place);
      if (place[0] == 0) continue;
    }
    widths[place[0]] = ToThousandths(source->table().Width(code));
  }
  if (font->encoding_index == kPDMacRomanEncoding) PairWidths(widths[' '], widths[202]);
  if (font->encoding_index == kPDWinAnsiEncoding) {
    PairWidths(widths[' '], widths[160]);
    PairWidths(widths['-'], widths[173]);
  }
  return true;
}

}  // namespace zolf
