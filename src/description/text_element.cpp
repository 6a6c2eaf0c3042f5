/*
 * Reads a page's text element run by run: box, graphics state, matrix, text state and Unicode
 * text. CPDETextStateEx joins a run's state and matrix and at once moves the matrix's scaling into
 * font size, horizontal scaling and spacing, so that rotation, skew, position and signs stay in
 * the matrix. For text, RunTranslator turns a run's codes into big-endian UTF-16, which then
 * becomes a CKSText, reversed on request, or a U16String. Getters that go through Try give an
 * empty or identity value on failure; the others let an error pass to the caller.
 */
#include "description/elements.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "cos/objects/views.h"
#include "description/cos_values.h"
#include "description/element_depth.h"
#include "description/error_records.h"
#include "description/formatting.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/encoding/unicode.h"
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

// With font size 1, h_scale 1, sx = 24 and sy = 12, the ratio is 2, so the size becomes 12,
// h_scale 2, and the matrix is rebuilt with both scales at 1. Spacings grow by the same 12 as the
// size.
void CPDETextStateEx::Normalize() {
  const int mode = vertical ? kYAxisFirst : kXAxisFirst;
  KSFixed sx = 0, sy = 0, rotation = 0, sk = 0;
  DecomposeMatrix(matrix, sx, sy, rotation, sk, mode);
  skew = sk;
  scale = sy;
  if (scale == 0) {
    // A degenerate matrix draws nothing: no size.
    state.font_size = 0;
    // The matrix and the spacings stay as given here, and no division by a zero sy is reached.
    return;
  }
  KSFixed ratio = KSFixedDiv(sx, sy);
  // The factors take the signs that keep size and h_scale from turning negative; the mirroring
  // goes into sx2 and sy2 instead. With size 1, sx = 12 and sy = -12, scale becomes 12 and ratio
  // 1, which gives sx2 = 1 and sy2 = -1.
  if (KSFixedMul(scale, state.font_size) < 0) scale = -scale;
  if (KSFixedMul(ratio, state.h_scale) < 0) ratio = -ratio;
  const KSFixed divisor = KSFixedMul(scale, ratio);
  // The product can round to zero in 16.16 when sx is tiny or zero; scale alone is known to be
  // nonzero.
  const KSFixed sx2 = divisor ? KSFixedDiv(sx, divisor) : 0;
  const KSFixed sy2 = KSFixedDiv(sy, scale);
  state.font_size = KSFixedMul(state.font_size, scale);
  state.h_scale = KSFixedMul(state.h_scale, ratio);
  state.char_spacing = KSFixedMul(state.char_spacing, scale);
  state.word_spacing = KSFixedMul(state.word_spacing, scale);
  // Read out first, since ComposeMatrix writes into the same matrix.
  const KSFixed h = matrix.h, v = matrix.v;
  ComposeMatrix(matrix, sx2, sy2, rotation, skew, h, v, mode);
  angle = GetMatrixRotation(matrix, mode);
}

// `source` must hold a text element: its pointer is cast without a check of the type.
CPDFTextElement::CPDFTextElement(const CPDFElement& source)
    : CPDFElement(source, Retyped{}), text_(reinterpret_cast<PDEText>(source.GetPDEElement())) {}

CPDFTextElement::CPDFTextElement(PDEText text, PDPage page)
    : CPDFElement(reinterpret_cast<PDEElement>(text), page, true), text_(text) {}

// Boxes already kept in run_bounds_ answer first; a run outside them is asked of the element. On
// failure the box is emptied again, as the call may have written part of it.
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

// The font of the first run decides for the whole element; wMode 1 is vertical writing. An element
// without runs counts as horizontal.
bool CPDFTextElement::IsVertical() const {
  if (GetNumRuns() <= 0) return false;
  PDEFontAttrs attrs{};
  PDEFontGetAttrs(GetRunFont(0), &attrs, sizeof attrs);
  return attrs.wMode == 1;
}

// Asks for the writing mode on each call; a loop over runs can ask IsVertical once and use the
// overload below.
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
    // A, D83D, DE00 is now DE00, D83D, A, and the swap gives D83D, DE00, A. The extra step of `i`
    // keeps the mended pair from being split by a lone lead surrogate after it.
    if (units[i] >= 0xDC00 && units[i] < 0xE000 && units[i + 1] >= 0xD800 &&
        units[i + 1] < 0xDC00) {
      std::swap(units[i], units[i + 1]);
      ++i;
    }
  }
  // Brackets are mirrored so that they still enclose: "(ab)" reversed is ")ba(", which becomes
  // "(ba)".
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

namespace {

// Translates the runs of one text element to Unicode, keeping its buffers and the font of the
// last run from one run to the next.
class RunTranslator {
 public:
  explicit RunTranslator(PDEText text) : text_(text) {}

  // The run's text as whole big-endian UTF-16 units, with no byte-order mark; none when the run
  // has no codes or they translate to nothing.
  std::optional<std::string_view> Translate(int32_t run);

 private:
  PDFont FontOf(int32_t run);

  PDEText text_;
  PDEFont element_font_ = nullptr;
  PDFont font_ = nullptr;
  std::vector<uint8_t> bytes_;
  // Translate returns a view into this buffer, so the view lasts until the next Translate or the
  // end of the translator.
  std::vector<uint8_t> out_;
};

PDFont RunTranslator::FontOf(int32_t run) {
  const PDEFont element_font = PDETextGetFont(text_, kPDETextByRun, run);
  // font_ belongs to element_font_, so the two change together; runs that share a font skip the
  // lookup.
  if (!font_ || element_font != element_font_) {
    font_ = PDFontFromCosObj(PDEFontGetCosObj(element_font));
    element_font_ = element_font;
  }
  return font_;
}

std::optional<std::string_view> RunTranslator::Translate(int32_t run) {
  // Without a buffer the call just gives the length in bytes of the run's codes.
  const int32_t length = PDETextGetText(text_, kPDETextByRun, run, nullptr);
  if (length <= 0) return std::nullopt;
  bytes_.assign(static_cast<size_t>(length) + 2, 0);
  PDETextGetText(text_, kPDETextByRun, run, bytes_.data());
  const PDFont font = FontOf(run);
  // Most codes give one or two UTF-16 units, so a first try with room for four per byte is
  // nearly always whole; only an answer that may have been cut short is measured and made again.
  const int32_t room = length <= (INT32_MAX - 8) / 8 ? 8 * length + 8 : 0;
  out_.assign(static_cast<size_t>(room) + 1, 0);
  int32_t written =
      room > 0 ? PDFontXlateToUCS(font, bytes_.data(), length, out_.data(), room) : -1;
  // An answer that fills the room counts as cut short. A length whose eightfold would overflow has
  // room 0 and comes here with -1, to be measured first.
  if (written < 0 || written >= room) {
    int32_t needed = PDFontXlateToUCS(font, bytes_.data(), length, nullptr, 0);
    if (needed < 0) needed = -needed;
    if (needed <= 0) return std::nullopt;
    out_.assign(static_cast<size_t>(needed) + 1, 0);
    written = PDFontXlateToUCS(font, bytes_.data(), length, out_.data(), needed);
    if (written < 0) written = 0;
    written = std::min(written, needed);
  } else if (written == 0) {
    return std::nullopt;
  }
  size_t start = 0;
  if (written >= 2 && out_[0] == 0xFE && out_[1] == 0xFF) start = 2;
  const size_t size = static_cast<size_t>(written) - start;
  // An odd last byte is dropped: 5 bytes give a view of 4, two whole units.
  return std::string_view(reinterpret_cast<const char*>(out_.data()) + start, size & ~size_t{1});
}

CKSText TextOf(std::optional<std::string_view> units, bool reverse) {
  CKSText text;
  if (!units) return text;
  if (!reverse) {
    KSTextSetSizedUnicode(text.GetWritableKSText(), units->data(), kKSUTF16BigEndian,
                          static_cast<int32_t>(units->size()));
    return text;
  }
  // The reversal works on units in native order, so the bytes are decoded before it and encoded
  // again after it.
  const U16String decoded = FromBigEndian(*units);
  std::u16string reversed(decoded.begin(), decoded.end());
  CPDFTextElement::ReverseUnits(reversed);
  const String be = ToBigEndian(reversed);
  KSTextSetSizedUnicode(text.GetWritableKSText(), be.data(), kKSUTF16BigEndian,
                        static_cast<int32_t>(be.size()));
  return text;
}

}  // namespace

std::vector<CKSText> CPDFTextElement::GetRunTexts(CKSText& all) const {
  const int32_t runs = GetNumRuns();
  std::vector<CKSText> texts;
  texts.reserve(static_cast<size_t>(std::max(runs, 0)));
  RunTranslator translator(text_);
  for (int32_t run = 0; run < runs; ++run) {
    // A run without text still adds an empty entry, so that the index in `texts` is the run's
    // number. `all` is added to, not cleared.
    texts.push_back(TextOf(translator.Translate(run), false));
    KSTextCat(all.GetWritableKSText(), texts.back().GetKSText());
  }
  return texts;
}

std::vector<U16String> CPDFTextElement::GetRunUnits(U16String& all) const {
  const int32_t runs = GetNumRuns();
  std::vector<U16String> texts(static_cast<size_t>(std::max(runs, 0)));
  RunTranslator translator(text_);
  U16String units;
  for (int32_t run = 0; run < runs; ++run) {
    const std::optional<std::string_view> bytes = translator.Translate(run);
    if (!bytes) continue;
    units.resize(bytes->size() / 2);
    for (size_t i = 0; i < units.size(); ++i) {
      // The casts to uint8_t matter where char is signed: 20 AC must give 20AC, and a
      // sign-extended AC would set the high byte.
      units[i] = static_cast<char16_t>(static_cast<uint8_t>((*bytes)[2 * i]) << 8 |
                                       static_cast<uint8_t>((*bytes)[2 * i + 1]));
    }
    U16String& text = texts[static_cast<size_t>(run)];
    AppendValidUtf16(text, units);
    all += text;
  }
  return texts;
}

// Makes a translator for one run, so buffers and font are not shared between calls as they are in
// GetRunTexts.
CKSText CPDFTextElement::GetRunText(int32_t run, bool reverse) const {
  RunTranslator translator(text_);
  return TextOf(translator.Translate(run), reverse);
}

CKSText CPDFTextElement::GetText(bool reverse) const {
  CKSText all;
  const int32_t runs = GetNumRuns();
  for (int32_t i = 0; i < runs; ++i) {
    const CKSText run = GetRunText(i, reverse);
    if (reverse) {
      // Each run is reversed in itself, so the order of runs must turn too: "AB" then "CD" gives
      // "BA", then "DCBA".
      all.Prepend(run);
    } else {
      KSTextCat(all.GetWritableKSText(), run.GetKSText());
    }
  }
  return all;
}

}  // namespace zolf::description
