// A font's descriptor metrics and bounding box, and the metrics built in for the standard fonts.
#pragma once

#include <optional>
#include <string_view>

#include "fonts/font.h"
#include "fonts/server/cjk_classes.h"
#include "glyphs/standard_fonts.h"

namespace zolf {

struct FontMetrics : RefCounted {
  PDFontMetricsRec all{};
  // From a CIDFont's /FD, by glyph class.
  Map<KSAtom, PDFontMetricsRec> by_class;
  // Those of a standard face, for a simple font that has neither a descriptor nor metrics of its
  // own name, so that it draws in a substitute as viewers draw it.
  bool stand_in = false;
};

// The validated metrics of the font or of its first descendant, read on first use. A simple font
// that has no descriptor and is not a standard font gets those of the Helvetica face of its
// style, and the problem is logged.
const PDFontMetricsRec& PDFontGetDefaultMetrics(PDFont font);
// Those of a glyph class; the default ones when the font has none for it.
const PDFontMetricsRec& PDFontGetMetricsForClass(PDFont font, KSAtom glyph_class);

// 0 for a Type 0 font.
int32_t PDFontGetDescriptorFlags(PDFont font);
// KSAtomNull when the descriptor has no /Lang.
KSAtom PDFontGetLang(PDFont font);
// The classification in the style bytes.
CJKFontClass CJKClassOf(const PDFontMetricsRec& metrics);
// Judged from the dictionary alone.
bool PDFontDictIsNonsymbolic(CosDict font_dict);

// Sets the record's box; false when the dictionary does not give one.
bool PDFontComputeBBox(PDFont font);
// From thousandths to font size 1.
KSFixedRect GlyphBoxToTextSpace(const KSFixedRect& box);
// The record's box, at font size 1.
KSFloatRect PDFontGetFloatBBox(PDFont font);

// A Type 0 font's /CIDToGIDMap, read on first use.
const Ref<GXEncoding>& PDFontGetCIDToGIDMap(PDFont font);
uint16_t PDFontCIDToGID(PDFont font, uint16_t cid);

// The standard font whose metrics serve this name: its own, or one of twelve aliases.
std::optional<StandardFont> PDStdFontResourceIndex(std::string_view name);
// The standard font whose metrics serve a font that comes without them, by its name with any
// subset tag set aside: a tagged font that is not embedded still names the standard face.
std::optional<StandardFont> StandardFontOf(PDFont font);
PDFontMetricsRec PDFontGetStdMetrics(StandardFont font);
// In thousandths. A glyph that the font lacks, or a null name, is as wide as the space.
int PDStdFontFindWidth(StandardFont font, const char* glyph_name);
// Either output may be null. The 256 widths follow PDFDocEncoding for the Latin fonts, and the box
// holds whole numbers, not fixed ones. Raises kErrBadParameter for a name without metrics.
void PDGetStdFontMetricsAndWidths(const char* name, PDFontMetricsRec* metrics, uint16_t* widths);

}  // namespace zolf
