#include "words/runs/element_runs.h"

#include <cmath>

#include "content/model/form.h"
#include "content/model/text_font.h"
#include "document/document.h"
#include "fonts/font.h"
#include "fonts/font_table.h"
#include "fonts/widths.h"
#include "render/interpreter/text_sink.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "values/encoding/pdf_doc_encoding.h"
#include "values/geometry/fixed.h"
#include "words/finder.h"
#include "zolf/content_color_spaces.h"

namespace zolf {
namespace {

vexel::Matrix ToMatrix(const KSDoubleMatrix& m) { return {m.a, m.b, m.c, m.d, m.h, m.v}; }

vexel::Matrix ToMatrix(const KSFixedMatrix& m) {
  return {KSFixedToDouble(m.a), KSFixedToDouble(m.b), KSFixedToDouble(m.c),
          KSFixedToDouble(m.d), KSFixedToDouble(m.h), KSFixedToDouble(m.v)};
}

// The form element whose content holds `object`, as the structure walk tags it.
_t_PDEObject* ParentForm(_t_PDEObject* object) {
  return static_cast<_t_PDEObject*>(object->FindTag(nullptr, atoms::Parent));
}

// The record that the document of `dict` keeps for it, or null; makes none.
PDFont RecordInTable(CosObj dict) {
  const PDDoc doc = FindDocument(CosValue(dict));
  const int32_t index = doc ? PDDocFindFontIndex(doc, dict) : -1;
  return index < 0 ? nullptr : PDDocGetFontByIndex(doc, static_cast<uint32_t>(index));
}

// What maps the element's user space to the page: `matrix` when given, else the forms around it.
vexel::Matrix PlacementOf(_t_PDEText& text, const KSFixedMatrix* matrix) {
  if (matrix) return ToMatrix(*matrix);
  vexel::Matrix result;
  _t_PDEObject* form = ParentForm(&text);
  // A damaged tagging could make forms each other's parents.
  for (int depth = 0; form && depth < limits::kContentNesting; ++depth) {
    // The form's own Matrix maps its space before the matrix that draws it.
    double m[6];
    CheckedAs<_t_PDEForm>(form).GetFullMatrix(m);
    result = result * vexel::Matrix{m[0], m[1], m[2], m[3], m[4], m[5]};
    form = ParentForm(form);
  }
  return result;
}

constexpr char16_t kReplacementCharacter = 0xFFFD;

// One code of a run whose font has no record: where its bytes are, and the unit that they read as.
struct PlainCode {
  uint32_t start = 0;
  uint8_t size = 0;
  char16_t unit = 0;
};

// Without a font record nothing says what the codes stand for. After a byte order mark the bytes
// are UTF-16, FE FF big-endian and FF FE little-endian; otherwise each byte is a character of
// PDFDocEncoding, as is a lone byte at the end of UTF-16 text.
Vector<PlainCode> PlainCodesOf(ByteSpan bytes, uint32_t& mark) {
  const bool big = bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
  const bool little = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  mark = big || little ? 2 : 0;
  Vector<PlainCode> codes;
  codes.reserve(bytes.size());
  for (uint32_t at = mark; at < bytes.size();) {
    if (mark != 0 && at + 1 < bytes.size()) {
      const uint8_t high = bytes[big ? at : at + 1], low = bytes[big ? at + 1 : at];
      codes.push_back({at, 2, static_cast<char16_t>(high << 8 | low)});
      at += 2;
    } else {
      codes.push_back({at, 1, PdfDocByteToUnicode(bytes[at])});
      ++at;
    }
  }
  return codes;
}

}  // namespace

vexel::Matrix WXEPDETextRunMatrix(_t_PDEText& text, int32_t run, const KSFixedMatrix* matrix) {
  return ToMatrix(text.Run(run).GetTextMatrixAt(0)) * PlacementOf(text, matrix);
}

KSFixed WXEMatrixVerticalScale(const KSFixedMatrix& m) {
  if (m.b == 0) return m.a < 0 ? -m.d : m.d;
  if (m.a == 0) return m.b < 0 ? m.c : -m.c;
  const double a = KSFixedToDouble(m.a), b = KSFixedToDouble(m.b);
  const double c = KSFixedToDouble(m.c), d = KSFixedToDouble(m.d);
  return FloatToKSFixed((a * d - b * c) / std::sqrt(a * a + b * b));
}

KSFixed WXEPDETextRunFontSize(_t_PDEText& text, int32_t run, const KSFixedMatrix* matrix) {
  const vexel::Matrix m = WXEPDETextRunMatrix(text, run, matrix);
  const KSFixedMatrix fixed = {KSDoubleToFixed(m.a), KSDoubleToFixed(m.b), KSDoubleToFixed(m.c),
                               KSDoubleToFixed(m.d), KSDoubleToFixed(m.e), KSDoubleToFixed(m.f)};
  const KSFixed scale = WXEMatrixVerticalScale(fixed);
  return scale < 0 ? -scale : scale;
}

PDFont WXEPDEFontGetPDFont(_t_PDEObject* font) {
  if (!font) return nullptr;
  // Kept on the element font for hosts too. The element font outlives its document, and a record
  // can leave its table, so the kept value is only compared, never read: it is handed out while
  // it is still the record that the font's document keeps for the dictionary.
  const KSAtom key = Intern("FontsInfo");
  const CosObj dict = font->GetCosObjValue();
  void* const kept = font->FindTag(nullptr, key);
  if (kept && kept == RecordInTable(dict)) return static_cast<PDFont>(kept);
  // A dictionary that no font can be read from, such as one without /Subtype, still gives an
  // element font, and content shows text in it.
  PDFont found = nullptr;
  const KSErrorCode code = Try([&] { found = PDFontFromCosObj(dict); });
  if (code != kNoError && code != kErrBadFont) Raise(code);
  if (kept) font->RemoveTag(nullptr, key);
  if (found) font->AddTag(nullptr, key, found);
  return found;
}

void WXESetPDETextColour(PDWordFinder finder, const _t_PDETextItem& run, float rgb[3],
                         size_t* count) {
  *count = 1;
  rgb[0] = rgb[1] = rgb[2] = 0;
  if (finder->rules.config().noStyles || !run.gstate()) return;
  KSFixed red = 0, green = 0, blue = 0;
  PDEColorSpecTosRGBValues(&run.gstate()->state().fill, &red, &green, &blue);
  rgb[0] = static_cast<float>(KSFixedToDouble(red));
  rgb[1] = static_cast<float>(KSFixedToDouble(green));
  rgb[2] = static_cast<float>(KSFixedToDouble(blue));
  *count = 3;
}

namespace words {
namespace {

// A run of text in a font that no document keeps a record of. Its codes are read as text, and
// placed where the element measures their bytes, the font's box above and below them.
bool RunWithoutFontRecord(PDWordFinder finder, _t_PDEText& text, int32_t run,
                          const KSFixedMatrix* matrix, uint32_t first_offset, RunDraft& draft) {
  _t_PDETextItem& item = text.Run(run);
  _t_PDEFont& font = ElementFontOf(item.font());
  const ByteSpan bytes = item.text();
  uint32_t mark = 0;
  const Vector<PlainCode> codes = PlainCodesOf(bytes, mark);
  if (codes.empty()) return false;

  const PDEFontAttrs attrs = font.Attrs();
  const bool vertical = font.IsVertical();
  // The attributes give the box in whole thousandths of text space.
  float above = static_cast<float>(vertical ? attrs.fontBBox.right : attrs.fontBBox.top) / 1000;
  float below = static_cast<float>(vertical ? attrs.fontBBox.left : attrs.fontBBox.bottom) / 1000;
  if (!(above > below)) above = 1, below = -0.25f;
  Run& run_out = draft.run = {};
  RunBuilder::Orient(WXEPDETextRunMatrix(text, run, matrix), vertical, above, below, run_out);

  // The element's advances are in its text space, which the run's own matrix maps to user space.
  const vexel::Matrix to_page = ToMatrix(item.GetMatrixAt(0)) * PlacementOf(text, matrix);
  const PDETextState& state = item.text_state();
  PDEAdvanceRequest request;
  request.state = &state;
  request.glyph_ids = CodesAreGlyphIDs(font);
  const auto length_of = [&](ByteSpan shown) {
    double advance[2] = {};
    font.GetAdvance(shown, -1, request, advance);
    const vexel::Point along = to_page.ApplyLinear({advance[0], advance[1]});
    return Bounded(run_out.along.x * along.x + run_out.along.y * along.y);
  };
  // Horizontal scaling widens the spacing of horizontal text (ISO 32000-1, 9.4.4).
  const double scale =
      vertical ? to_page.ScaleY() : to_page.ScaleX() * KSFixedToDouble(state.h_scale) / 100;
  run_out.char_spacing = Bounded(KSFixedToDouble(state.char_spacing) * scale);

  draft.glyphs.clear();
  double distance = mark != 0 ? length_of(bytes.first(mark)) : 0;
  for (const PlainCode& code : codes) {
    const float width = length_of(bytes.subspan(code.start, code.size));
    const size_t first = draft.glyphs.size();
    if (code.unit == kReplacementCharacter) {
      // A byte that PDFDocEncoding leaves undefined stands for itself.
      draft.glyphs.push_back({.unit = bytes[code.start],
                              .breaks = kUnmapped,
                              .type = finder->rules.TypeOf(bytes[code.start])});
    } else {
      AppendGlyphsOfText(finder->rules, U16String(1, code.unit), draft.glyphs);
    }
    draft.glyphs[first].code_bytes = code.size;
    for (Glyph& glyph : std::span(draft.glyphs).subspan(first)) {
      glyph.offset = first_offset + code.start - mark;
      glyph.code = code.size == 1 ? bytes[code.start] : code.unit;
      glyph.origin = run_out.start + run_out.along * static_cast<float>(distance);
      glyph.advance = std::abs(width);
    }
    distance += width;
  }
  run_out.end = run_out.start + run_out.along * static_cast<float>(distance);
  run_out.average_advance = static_cast<float>(std::abs(distance) / codes.size());
  run_out.end_offset = first_offset + static_cast<uint32_t>(bytes.size()) - mark;

  float color[3];
  size_t components = 0;
  WXESetPDETextColour(finder, item, color, &components);
  Style style{.font_size = WXEPDETextRunFontSize(text, run, matrix)};
  if (components == 3) {
    style.color_space = kPDDeviceRGB;
    std::transform(color, color + 3, style.color.begin(), KSDoubleToFixed);
  }
  run_out.style = finder->builder.IndexOf(style);
  return true;
}

}  // namespace

bool WXEMakeRunFromPDEText(PDWordFinder finder, _t_PDEText& text, int32_t run,
                           const KSFixedMatrix* matrix, uint32_t first_offset, RunDraft& draft) {
  _t_PDETextItem& item = text.Run(run);
  if (item.text().empty()) return false;
  const PDFont font = WXEPDEFontGetPDFont(item.font());
  if (!font) return RunWithoutFontRecord(finder, text, run, matrix, first_offset, draft);
  const Ref<FontWidths>& widths = PDFontGetFontWidths(font);

  // The bytes as a shown string of the page has them.
  Vector<uint8_t> codes(item.text().begin(), item.text().end());
  codes.resize(IETextCharCount(font, codes, /*replace=*/false));
  if (codes.empty()) return false;

  const PDETextState& state = item.text_state();
  float color[3];
  size_t components = 0;
  WXESetPDETextColour(finder, item, color, &components);
  const ShownString shown{
      .codes = codes,
      .font = font,
      .widths = widths.get(),
      .matrix = WXEPDETextRunMatrix(text, run, matrix),
      .advance = 0,
      .char_spacing = static_cast<float>(KSFixedToDouble(state.char_spacing)),
      .word_spacing = static_cast<float>(KSFixedToDouble(state.word_spacing)),
      .font_size = static_cast<float>(KSFixedToDouble(state.font_size)),
      .horizontal_scale = static_cast<float>(KSFixedToDouble(state.h_scale) / 100),
      .render_mode = state.render_mode,
      .offset = first_offset,
      .color = std::span<const float>(color, components),
      .color_space = {}};
  // Across the baseline, so that slanted text keeps its size.
  finder->builder.FromShownString(shown, /*spacing_is_width=*/false, draft,
                                  WXEPDETextRunFontSize(text, run, matrix));
  return !draft.glyphs.empty();
}

}  // namespace words
}  // namespace zolf
