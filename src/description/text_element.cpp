#include "description/elements.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "cos/objects/views.h"
#include "description/cos_values.h"
#include "description/element_depth.h"
#include "description/error_records.h"
#include "description/formatting.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/geometry/fixed_geometry.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_fonts.h"
#include "zolf/content_forms.h"
#include "zolf/content_images.h"
#include "zolf/content_path.h"
#include "zolf/content_text.h"
#include "zolf/font.h"
#include "zolf/page_content.h"
#include "zolf/sys_font.h"
#include "zolf/text.h"

namespace zolf::description {

CPDETextStateEx::CPDETextStateEx(const PDETextState& s, const KSFixedMatrix& m, PDEFont f, bool v)
    : state(s), matrix(m), font(f), vertical(v) {
  Normalize();
}

void CPDETextStateEx::Normalize() {
  const int mode = vertical ? kYAxisFirst : kXAxisFirst;
  KSFixed sx = 0, sy = 0, rotation = 0, sk = 0;
  DecomposeMatrix(matrix, sx, sy, rotation, sk, mode);
  skew = sk;
  scale = sy;
  if (scale == 0) {
    // A degenerate matrix draws nothing: no size.
    state.font_size = 0;
    return;
  }
  KSFixed ratio = KSFixedDiv(sx, sy);
  if (KSFixedMul(scale, state.font_size) < 0) scale = -scale;
  if (KSFixedMul(ratio, state.h_scale) < 0) ratio = -ratio;
  const KSFixed divisor = KSFixedMul(scale, ratio);
  const KSFixed sx2 = divisor ? KSFixedDiv(sx, divisor) : 0;
  const KSFixed sy2 = KSFixedDiv(sy, scale);
  state.font_size = KSFixedMul(state.font_size, scale);
  state.h_scale = KSFixedMul(state.h_scale, ratio);
  state.char_spacing = KSFixedMul(state.char_spacing, scale);
  state.word_spacing = KSFixedMul(state.word_spacing, scale);
  const KSFixed h = matrix.h, v = matrix.v;
  ComposeMatrix(matrix, sx2, sy2, rotation, skew, h, v, mode);
  angle = GetMatrixRotation(matrix, mode);
}

CPDFTextElement::CPDFTextElement(const CPDFElement& source)
    : CPDFElement(source, Retyped{}), text_(reinterpret_cast<PDEText>(source.GetPDEElement())) {}

CPDFTextElement::CPDFTextElement(PDEText text, PDPage page)
    : CPDFElement(reinterpret_cast<PDEElement>(text), page, true), text_(text) {}

KSFixedRect CPDFTextElement::GetRunBounds(int32_t run) const {
  if (run_bounds_ && run >= 0 && static_cast<size_t>(run) < run_bounds_->size()) {
    return (*run_bounds_)[static_cast<size_t>(run)];
  }
  KSFixedRect box = CPDFFixedRect::kEmpty;
  if (Try([&] { PDETextGetBBox(text_, kPDETextByRun, run, &box); })) box = CPDFFixedRect::kEmpty;
  return box;
}

PDEGraphicState CPDFTextElement::GetRunGState(int32_t run) const {
  PDEGraphicState state{};
  if (Try([&] { PDETextGetGState(text_, kPDETextByRun, run, &state, sizeof state); })) state = {};
  return state;
}

KSFixedMatrix CPDFTextElement::GetRunTextMatrix(int32_t run) const {
  KSFixedMatrix m = kFixedIdentity;
  if (Try([&] { PDETextGetTextMatrix(text_, kPDETextByRun, run, &m); })) m = kFixedIdentity;
  return m;
}

// The state that goes with the matrix of GetRunTextMatrix, which maps text space to the page with
// size, scaling and rise folded in, so that each counts once and the rise moves the run as drawn.
PDETextState CPDFTextElement::GetRunTextState(int32_t run) const {
  PDETextState state{};
  if (Try([&] { PDETextGetTextState(text_, kPDETextByRun, run, &state, sizeof state); })) {
    state = {};
  }
  return state;
}

KSFixedMatrix CPDFTextElement::GetTextMatrix() const {
  KSFixedMatrix m = kFixedIdentity;
  PDETextGetTextMatrix(text_, kPDETextByChar, 0, &m);
  return m;
}

bool CPDFTextElement::IsVertical() const {
  if (GetNumRuns() <= 0) return false;
  PDEFontAttrs attrs{};
  PDEFontGetAttrs(GetRunFont(0), &attrs, sizeof attrs);
  return attrs.wMode == 1;
}

CPDETextStateEx CPDFTextElement::GetRunTextStateEx(int32_t run) const {
  return GetRunTextStateEx(run, IsVertical());
}

CPDETextStateEx CPDFTextElement::GetRunTextStateEx(int32_t run, bool vertical) const {
  return CPDETextStateEx(GetRunTextState(run), GetRunTextMatrix(run), GetRunFont(run), vertical);
}

void CPDFTextElement::ReverseUnits(std::u16string& units) {
  std::reverse(units.begin(), units.end());
  // The characters are reversed, not their UTF-16 units: a surrogate pair keeps its order.
  for (size_t i = 0; i + 1 < units.size(); ++i) {
    if (units[i] >= 0xDC00 && units[i] < 0xE000 && units[i + 1] >= 0xD800 &&
        units[i + 1] < 0xDC00) {
      std::swap(units[i], units[i + 1]);
      ++i;
    }
  }
  for (char16_t& u : units) {
    switch (u) {
      case u'(':
        u = u')';
        break;
      case u')':
        u = u'(';
        break;
      case u'[':
        u = u']';
        break;
      case u']':
        u = u'[';
        break;
      case u'{':
        u = u'}';
        break;
      case u'}':
        u = u'{';
        break;
      default:
        break;
    }
  }
}

std::vector<CKSText> CPDFTextElement::GetRunTexts(CKSText& all) const {
  const int32_t runs = GetNumRuns();
  std::vector<CKSText> texts;
  texts.reserve(static_cast<size_t>(std::max(runs, 0)));
  for (int32_t run = 0; run < runs; ++run) {
    texts.push_back(GetRunText(run, false));
    KSTextCat(all.GetWritableKSText(), texts.back().GetKSText());
  }
  return texts;
}

CKSText CPDFTextElement::GetRunText(int32_t run, bool reverse) const {
  CKSText text;
  const int32_t length = PDETextGetText(text_, kPDETextByRun, run, nullptr);
  if (length <= 0) return text;
  std::vector<uint8_t> bytes(static_cast<size_t>(length) + 2, 0);
  PDETextGetText(text_, kPDETextByRun, run, bytes.data());
  const PDFont font = PDFontFromCosObj(PDEFontGetCosObj(GetRunFont(run)));
  // Most codes give one or two UTF-16 units, so a first try with room for four per byte is
  // nearly always whole; only an answer that may have been cut short is measured and made again.
  const int32_t room = length <= (INT32_MAX - 8) / 8 ? 8 * length + 8 : 0;
  std::vector<uint8_t> out(static_cast<size_t>(room) + 1, 0);
  int32_t written = room > 0 ? PDFontXlateToUCS(font, bytes.data(), length, out.data(), room) : -1;
  if (written < 0 || written >= room) {
    int32_t needed = PDFontXlateToUCS(font, bytes.data(), length, nullptr, 0);
    if (needed < 0) needed = -needed;
    if (needed <= 0) return text;
    out.assign(static_cast<size_t>(needed) + 1, 0);
    written = PDFontXlateToUCS(font, bytes.data(), length, out.data(), needed);
    if (written < 0) written = 0;
    written = std::min(written, needed);
  } else if (written == 0) {
    return text;
  }
  size_t start = 0;
  if (written >= 2 && out[0] == 0xFE && out[1] == 0xFF) start = 2;
  if (!reverse) {
    // The units are already big-endian, as the text takes them.
    const size_t size = (static_cast<size_t>(written) - start) & ~size_t{1};
    KSTextSetSizedUnicode(text.GetWritableKSText(), out.data() + start, kKSUTF16BigEndian,
                          static_cast<int32_t>(size));
    return text;
  }
  std::u16string units;
  units.reserve(static_cast<size_t>(written) / 2);
  for (size_t i = start; i + 1 < static_cast<size_t>(written); i += 2) {
    units.push_back(static_cast<char16_t>(out[i] << 8 | out[i + 1]));
  }
  ReverseUnits(units);
  std::string be;
  be.reserve(units.size() * 2);
  for (const char16_t u : units) {
    be.push_back(static_cast<char>(u >> 8));
    be.push_back(static_cast<char>(u & 0xFF));
  }
  KSTextSetSizedUnicode(text.GetWritableKSText(), be.data(), kKSUTF16BigEndian,
                        static_cast<int32_t>(be.size()));
  return text;
}

CKSText CPDFTextElement::GetText(bool reverse) const {
  CKSText all;
  const int32_t runs = GetNumRuns();
  for (int32_t i = 0; i < runs; ++i) {
    const CKSText run = GetRunText(i, reverse);
    if (reverse) {
      all.Prepend(run);
    } else {
      KSTextCat(all.GetWritableKSText(), run.GetKSText());
    }
  }
  return all;
}

}  // namespace zolf::description
