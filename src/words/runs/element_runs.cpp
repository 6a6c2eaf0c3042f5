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

}  // namespace

vexel::Matrix WXEPDETextRunMatrix(_t_PDEText& text, int32_t run, const KSFixedMatrix* matrix) {
  const vexel::Matrix own = ToMatrix(text.Run(run).GetTextMatrixAt(0));
  if (matrix) return own * ToMatrix(*matrix);
  vexel::Matrix result = own;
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
  const PDFont found = PDFontFromCosObj(dict);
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

bool WXEMakeRunFromPDEText(PDWordFinder finder, _t_PDEText& text, int32_t run,
                           const KSFixedMatrix* matrix, uint32_t first_offset, RunDraft& draft) {
  _t_PDETextItem& item = text.Run(run);
  if (item.text().empty()) return false;
  const PDFont font = WXEPDEFontGetPDFont(item.font());
  if (!font) return false;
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
