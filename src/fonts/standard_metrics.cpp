// The metrics that serve a standard font which comes without a descriptor or widths.
#include <algorithm>

#include "fonts/font_name_parser.h"
#include "fonts/metrics.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"

namespace zolf {
namespace {

constexpr struct {
  std::string_view name;
  StandardFont regular;
} kFamilyAliases[] = {
    {"CourierNew", StandardFont::kCourier},
    {"Arial", StandardFont::kHelvetica},
    {"TimesNewRoman", StandardFont::kTimesRoman},
};

}  // namespace

std::optional<StandardFont> PDStdFontResourceIndex(std::string_view name) {
  if (const auto standard = FindStandardFont(name)) return standard;
  for (const auto& family : kFamilyAliases) {
    if (!name.starts_with(family.name)) continue;
    const std::string_view style = name.substr(family.name.size());
    const bool bold = style == ",Bold" || style == ",BoldItalic";
    const bool italic = style == ",Italic" || style == ",BoldItalic";
    if (style.empty() || bold || italic) return StandardFontWithStyle(family.regular, bold, italic);
  }
  return std::nullopt;
}

std::optional<StandardFont> StandardFontOf(PDFont font) {
  return PDStdFontResourceIndex(WithoutSubsetTag(font->name));
}

PDFontMetricsRec PDFontGetStdMetrics(StandardFont font) {
  const StandardFontInfo& info = GetStandardFontInfo(font);
  PDFontMetricsRec metrics{};
  metrics.flags = static_cast<int32_t>(info.flags);
  metrics.fontBBox = {KSFixedFromInt(info.left), KSFixedFromInt(info.top),
                      KSFixedFromInt(info.right), KSFixedFromInt(info.bottom)};
  metrics.stemV = info.stem_v;
  metrics.stemH = info.stem_h;
  metrics.capHeight = info.cap_height;
  metrics.xHeight = info.x_height;
  metrics.ascent = info.ascent;
  metrics.descent = info.descent;
  metrics.italicAngle = info.italic_angle;
  // What the widths give a code that the font lacks.
  metrics.missingWidth = static_cast<int16_t>(PDStdFontFindWidth(font, nullptr));
  return metrics;
}

int PDStdFontFindWidth(StandardFont font, const char* glyph_name) {
  const auto width = glyph_name ? StandardGlyphWidth(font, glyph_name) : std::nullopt;
  return width ? *width : *StandardGlyphWidth(font, "space");
}

void PDGetStdFontMetricsAndWidths(const char* name, PDFontMetricsRec* metrics, uint16_t* widths) {
  if (metrics) *metrics = {};
  if (widths) std::fill_n(widths, GlyphNames().size(), 0);
  const auto font = name ? PDStdFontResourceIndex(name) : StandardFont::kCourier;
  Require(font.has_value());
  const StandardFontInfo& info = GetStandardFontInfo(*font);
  // The metrics list the glyphs of the font's own encoding from the space on; a code that the
  // encoding leaves empty has an empty entry. ZapfDingbats lists nothing else, so it has no width
  // to give a missing glyph; the others give their space's.
  const GlyphNames& own_names = EncodingGlyphNames(StandardFontEncoding(*font));
  const auto entry = [&](size_t code) {
    const char* glyph = own_names[code];
    return glyph ? StandardGlyphWidth(*font, glyph).value_or(0) : 0;
  };
  constexpr size_t kFirstEntry = ' ';
  const bool fixed_pitch = info.flags & kPDFontFixedPitch;
  const int missing = *font == StandardFont::kZapfDingbats ? 0 : entry(kFirstEntry);
  if (metrics) {
    *metrics = PDFontGetStdMetrics(*font);
    metrics->fontBBox = {info.left, info.top, info.right, info.bottom};
    metrics->missingWidth = static_cast<int16_t>(missing);
  }
  if (!widths) return;
  const bool latin = IsLatinStandardFont(*font);
  const GlyphNames& doc_names = EncodingGlyphNames(NamedEncoding::kPDFDoc);
  for (size_t code = 0; code < own_names.size(); ++code) {
    int width = code < kFirstEntry || fixed_pitch ? missing : entry(code);
    // The Latin fonts are measured by the names of PDFDocEncoding where it has one.
    if (latin && !fixed_pitch && doc_names[code])
      width = StandardGlyphWidth(*font, doc_names[code]).value_or(missing);
    widths[code] = static_cast<uint16_t>(width);
  }
}

}  // namespace zolf
