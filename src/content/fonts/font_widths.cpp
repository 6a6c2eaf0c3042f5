// A font's widths: from /Widths or /W and /W2, from the built-in standard-14 tables, or from the
// font library while the dictionary has none yet; and the sums and advances of strings.
#include <cmath>

#include "content/fonts/element_font.h"
#include "content/fonts/standard14.h"
#include "content/model/document_record.h"
#include "cos/reading/document_file.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "values/geometry/fixed.h"

using namespace zolf;

namespace {

// Every CID is checked against this bound or clamped to it before the cast to uint16_t, which
// would otherwise wrap 65536 round to CID 0.
constexpr int64_t kLastCID = 0xFFFF;

bool InRebuiltDocument(CosValue obj) {
  const CosDoc doc = PDECosObjGetDocNoRaise(obj);
  return doc && CosDocWasRebuilt(doc);
}

// Walks /W or /W2: a first CID followed by an array of values for consecutive CIDs, or by a
// last CID and one set of values for the range. CIDs above 65535 are not CIDs and are passed
// over, whether they start an entry or an array runs into them.
template <size_t N, class Store>
void WalkCIDArray(CosArray array, Store store) {
  // With N = 1, the list [10 [500 600] 20 22 700] stores 500 for CID 10, 600 for CID 11 and 700
  // for CIDs 20 to 22. A malformed entry ends the walk, and what was stored before it stays.
  const int32_t count = array.size();
  // Ranges that overlap again and again would cost time without end.
  int64_t budget = limits::kCIDWidthAssignments;
  int32_t i = 0;
  while (i < count) {
    const std::optional<int64_t> first = array.Get(i++).AsInt64();
    if (!first || i >= count) return;
    const CosValue next = array.Get(i);
    if (next.IsArray()) {
      ++i;
      const CosArray values = next.AsArray();
      const int32_t size = values.size();
      // One indirect array may stand in the list any number of times.
      if ((budget -= size / static_cast<int32_t>(N)) < 0) return;
      int64_t cid = *first;
      // A last set with fewer than N values is dropped: with N = 3, seven values give two sets.
      for (int32_t j = 0; j + static_cast<int32_t>(N) <= size; j += N, ++cid) {
        // Skipping still moves on both the CID and the position in the array, so values stay with
        // their own CIDs: -1 [400 500] stores only 500, for CID 0.
        if (cid < 0 || cid > kLastCID) continue;
        std::array<double, N> set{};
        for (size_t k = 0; k < N; ++k) set[k] = values.Get(j + k).AsNumber().value_or(0);
        store(static_cast<uint16_t>(cid), set);
      }
      continue;
    }
    // i stands at the last CID here, and N values must follow it; a range cut short by the end of
    // the array stores nothing.
    if (i + static_cast<int32_t>(N) >= count) return;
    const std::optional<int64_t> last = array.Get(i++).AsInt64();
    std::array<double, N> set{};
    for (size_t k = 0; k < N; ++k) set[k] = array.Get(i++).AsNumber().value_or(0);
    if (!last) return;
    // The range is clamped before it is charged to the budget, so 0 to 1000000 costs 65536
    // assignments and not a million. A range whose end lies before its start costs and stores
    // nothing.
    const int64_t from = std::max<int64_t>(*first, 0);
    const int64_t to = std::min<int64_t>(*last, kLastCID);
    if (to >= from && (budget -= to - from + 1) < 0) return;
    for (int64_t cid = from; cid <= to; ++cid) store(static_cast<uint16_t>(cid), set);
  }
}

// Converting a double that does not fit the integer type is undefined, so the value is clamped
// first. The cast then drops the fraction: 500.7 becomes 500.
int16_t ToShort(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
}

uint16_t ToWidth(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<uint16_t>(std::clamp(value, 0.0, 65535.0));
}

}  // namespace

void _t_PDEFont::EnsureWidths() {
  // While NeedsWidths holds, nothing is built and a later call tries again. Callers must therefore
  // cope with both tables still being null after this returns.
  if (widths_simple_ || cid_widths_ || NeedsWidths()) return;
  if (IsType0()) {
    BuildCIDWidths();
  } else {
    BuildSimpleWidths();
  }
}

// The table is filled in a local and moved into widths_simple_ last. If a check raises on the way,
// the member stays null and the next EnsureWidths starts afresh.
void _t_PDEFont::BuildSimpleWidths() {
  auto widths = std::make_unique<std::array<float, 256>>();
  widths->fill(0);
  const CosDict font(cos_obj());
  const CosArray array = font.FindArray(atoms::Widths);
  if (array) {
    const int64_t first = font.FindInt64(atoms::FirstChar).value_or(0);
    // The default of -1 makes a /Widths array without /LastChar fail the range check below, which
    // raises kErrBadParameter.
    const int64_t last = font.FindInt64(atoms::LastChar).value_or(-1);
    const double missing = FontDescriptor().FindNumber(atoms::MissingWidth).value_or(0);
    Require(first >= 0 && first < 256 && last < 256 && first <= last, kErrBadParameter);
    for (int64_t code = first; code <= last; ++code) {
      (*widths)[code] =
          static_cast<float>(array.Get(static_cast<int32_t>(code - first)).AsNumber().value_or(0));
    }
    // Only codes outside FirstChar to LastChar take the missing width. With 32 and 126 these are 0
    // to 31 and 127 to 255; an entry inside the range that is not a number stays 0.
    if (missing > 0) {
      for (int64_t code = 0; code < first; ++code) (*widths)[code] = static_cast<float>(missing);
      for (int64_t code = last + 1; code < 256; ++code)
        (*widths)[code] = static_cast<float>(missing);
    }
  } else if (IsBase14() || HasStandInMetrics()) {
    // Drawing takes Helvetica's widths for a font that has neither its own nor standard ones.
    uint16_t built_in[256];
    Standard14Widths(IsBase14() ? base_font_ : Intern("Helvetica"), font.Get(atoms::Encoding),
                     built_in);
    for (int code = 0; code < 256; ++code) (*widths)[code] = built_in[code];
  } else {
    // A rebuilt document may go on with a table of zeros; in any other, a font without a source of
    // widths is an error.
    Require(InRebuiltDocument(cos_obj()), kErrBadParameter);
  }
  widths_simple_ = std::move(widths);
}

void _t_PDEFont::BuildCIDWidths() {
  auto widths = std::make_unique<Map<uint16_t, uint16_t>>();
  auto vertical = std::make_unique<Map<uint16_t, PDEVertWidth>>();
  dw_ = cid_font_.FindInt(atoms::DW).value_or(1000);
  WalkCIDArray<1>(cid_font_.FindArray(atoms::W), [&](uint16_t cid, const std::array<double, 1>& w) {
    (*widths)[cid] = ToWidth(w[0]);
  });
  const CosArray dw2 = cid_font_.FindArray(atoms::DW2);
  dw2_ = {880, -1000};
  // Both numbers must be integers, or the whole default pair stays. The first is the default
  // height of the vertical origin, the second the default vertical advance.
  if (dw2.size() == 2 && dw2.Get(0).IsInteger() && dw2.Get(1).IsInteger()) {
    dw2_ = {*dw2.Get(0).AsInt(), *dw2.Get(1).AsInt()};
  }
  WalkCIDArray<3>(cid_font_.FindArray(atoms::W2),
                  [&](uint16_t cid, const std::array<double, 3>& v) {
                    (*vertical)[cid] = {ToShort(v[0]), ToShort(v[1]), ToShort(v[2])};
                  });
  cid_vert_widths_ = std::move(vertical);
  // EnsureWidths takes cid_widths_ as the sign that a composite font is done, so it is set only
  // after both arrays have been walked.
  cid_widths_ = std::move(widths);
}

int32_t _t_PDEFont::CIDWidth(uint16_t cid) {
  EnsureWidths();
  if (cid_widths_) {
    const auto found = cid_widths_->find(cid);
    if (found != cid_widths_->end()) return found->second;
  }
  return dw_;
}

std::optional<PDEVertWidth> _t_PDEFont::CIDVertWidth(uint16_t cid) {
  EnsureWidths();
  if (!cid_vert_widths_) return std::nullopt;
  const auto found = cid_vert_widths_->find(cid);
  if (found == cid_vert_widths_->end()) return std::nullopt;
  return found->second;
}

void _t_PDEFont::GetWidths(uint16_t widths[256]) {
  Require(widths != nullptr && !IsType0(), kErrBadParameter);
  EnsureWidths();
  for (int code = 0; code < 256; ++code) {
    const float width = widths_simple_ ? (*widths_simple_)[code] : 0.0f;
    // Adding a half before floor rounds halves upward: 277.5 gives 278. A font whose table is not
    // built yet reports zeros.
    widths[code] = static_cast<uint16_t>(std::floor(width + 0.5));
  }
}

uint16_t _t_PDEFont::GetGlyphWidth(GlyphID glyph) {
  const auto key = static_cast<int32_t>(glyph);
  if (const auto found = glyph_widths_.find(key); found != glyph_widths_.end()) {
    return found->second;
  }
  // gx_font_inst_h comes first when both instances are there, so the cached widths are those of
  // that instance.
  GXFontInstance* instance = gx_font_inst_h ? gx_font_inst_h.get() : gx_font_inst.get();
  Require(instance != nullptr, kErrPDEFontWidths);
  const zolf::GXFontDict& font = *instance->font();
  const Face* face = font.face();
  // A stand-in's glyphs are fitted to the widths of the font it stands in for.
  Require(face != nullptr || font.shadow_font() != nullptr, kErrPDEFontWidths);
  // The outline's advance is multiplied by 1000 to bring it to the scale of the face's: 0.5
  // becomes 500.
  const double advance = face ? face->Advance(glyph) : font.Outline(glyph).advance * 1000.0;
  Require(std::isfinite(advance), kErrPDEFontWidths);
  const auto width = static_cast<uint16_t>(static_cast<int32_t>(advance + 0.5));
  // A font of many glyphs keeps no large map.
  constexpr size_t kCachedGlyphWidths = 256;
  if (glyph_widths_.size() < kCachedGlyphWidths) glyph_widths_.emplace(key, width);
  return width;
}

int32_t _t_PDEFont::SumWidths(ByteSpan text, bool glyph_ids, double* displacement) {
  EnsureWidths();
  // This has to be asked after EnsureWidths, which builds no table in this state; the font library
  // then supplies the widths.
  if (NeedsWidths()) return SumWidthsFromLibrary(text, glyph_ids, displacement);
  if (!IsType0()) {
    double sum = 0;
    if (widths_simple_) {
      for (const uint8_t byte : text) sum += (*widths_simple_)[byte];
    }
    if (IsType3()) {
      const std::array<double, 6> m = Type3Matrix();
      // The matrix takes the sum out of glyph space, and 1000 brings it to thousandths like the
      // other results. With m[0] = 0.01 and m[4] = 0, a sum of 50 gives 500.
      return static_cast<int32_t>(std::floor(1000 * (m[0] * sum + m[4]) + 0.5));
    }
    return static_cast<int32_t>(std::floor(sum + 0.5));
  }
  int64_t sum = 0;
  PDCMap* cmap = sys_encoding_ ? sys_encoding_->cmap() : nullptr;
  ByteSpan rest = text;
  while (!rest.empty()) {
    uint16_t cid = 0;
    if (cmap) {
      const CMapCode code = cmap->Lookup(rest);
      // An unmapped code stands for the CID that the CMap gives it, mostly 0.
      cid = static_cast<uint16_t>(
          code.kind == CMapValueKind::kCID || code.kind == CMapValueKind::kNotdef ? code.value : 0);
      // At least one byte is consumed even if the lookup reports length 0; otherwise the loop
      // would not end.
      rest = rest.subspan(std::max<size_t>(1, code.length));
    } else {
      // Without a CMap the text is read as big-endian pairs: 0x01 0x41 is CID 321. A last odd byte
      // is a CID by itself.
      cid = rest.size() >= 2 ? static_cast<uint16_t>(rest[0] << 8 | rest[1]) : rest[0];
      rest = rest.subspan(std::min<size_t>(2, rest.size()));
    }
    if (!IsVertical()) {
      sum += CIDWidth(cid);
      continue;
    }
    const std::optional<PDEVertWidth> vertical = CIDVertWidth(cid);
    sum += vertical ? vertical->w1y : dw2_[1];
    if (vertical && displacement) {
      // The default origin lies at half the glyph's width and at height dw2_[0], so only the
      // difference from it is added. With width 1000, vx 600, vy 900 and the default 880, dx is
      // 0.1 and dy 0.02. The first four entries of displacement turn this shift into the caller's
      // space, and the last two gather it over the string.
      const double dx = vertical->vx / 1000.0 - CIDWidth(cid) / 2000.0;
      const double dy = vertical->vy / 1000.0 - dw2_[0] / 1000.0;
      displacement[4] += dx * displacement[0] + dy * displacement[2];
      displacement[5] += dx * displacement[1] + dy * displacement[3];
    }
  }
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

int32_t _t_PDEFont::SumWidthsFromLibrary(ByteSpan text, bool glyph_ids, double*) {
  const bool identity = sys_encoding_ && sys_encoding_->IsIdentity();
  int64_t sum = 0;
  if (identity || glyph_ids) {
    // Two bytes to a glyph id; a last odd byte is a glyph id of its own.
    for (size_t i = 0; i < text.size(); i += 2) {
      const GlyphID glyph = i + 1 < text.size() ? (text[i] << 8 | text[i + 1]) : text[i];
      // Vertical text takes the default advance for each glyph here, and the displacement argument
      // is left as it came.
      sum += IsVertical() ? dw2_[1] : GetGlyphWidth(glyph);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
  }
  if (!gx_font_inst) return 0;
  ByteSpan rest = text;
  while (!rest.empty()) {
    // The length is cut to the bytes that remain, so a truncated last code does not read past the
    // text.
    const int32_t length = std::min<int32_t>(NumCodeBytes(rest), static_cast<int32_t>(rest.size()));
    uint32_t code = 0;
    for (int32_t i = 0; i < length; ++i) code = code << 8 | rest[i];
    rest = rest.subspan(length);
    if (IsVertical()) {
      sum += dw2_[1];
      continue;
    }
    const GlyphID glyph = gx_font_inst->GetGlyphID(code);
    sum += GetGlyphWidth(glyph);
  }
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void _t_PDEFont::GetAdvance(ByteSpan text, int32_t n, const PDEAdvanceRequest& request,
                            double advance[2]) {
  ByteSpan bytes = text;
  // A negative n means the whole text; otherwise only the bytes of the first n characters are
  // measured.
  if (n >= 0) bytes = text.first(CharByteOffset(text, n, nullptr));
  double w = SumWidths(bytes, request.glyph_ids, request.displacement) / 1000.0;
  const PDETextState* state = request.state;
  if (state) {
    // Most text has no character or word spacing, and then the characters need no counting.
    const int32_t chars = state->char_spacing == 0 && state->word_spacing == 0 ? 0
                          : n < 0                                              ? CountChars(text)
                                                                               : n;
    constexpr uint32_t kFontSizeSet = 0x8;
    if ((state->flags & kFontSizeSet) && state->font_size != 0) {
      w *= FixedToFloat(state->font_size);
    }
    // Spacing is added after the font size has been applied, so the size does not scale it, but
    // the horizontal scale below does. A width of 500 at size 12 gives 6; one character with
    // spacing 0.5 makes 6.5, and a scale of 50 percent leaves 3.25.
    if (state->char_spacing != 0 && chars > 0) w += FixedToFloat(state->char_spacing) * chars;
    if (state->word_spacing != 0 && chars > 0) {
      int32_t spaces = 0;
      ByteSpan rest = bytes;
      while (!rest.empty()) {
        const int32_t length =
            std::min<int32_t>(NumCodeBytes(rest), static_cast<int32_t>(rest.size()));
        // Only a one-byte code 0x20 counts as a space; the two-byte code 0x0020 gets no word
        // spacing.
        if (length == 1 && rest[0] == 0x20) ++spaces;
        rest = rest.subspan(length);
      }
      w += FixedToFloat(state->word_spacing) * spaces;
    }
  }
  // Vertical text returns before the horizontal scale is applied.
  if (IsVertical()) {
    advance[0] = 0;
    advance[1] = w;
    return;
  }
  // h_scale is a percentage, and 0 counts as not set, which leaves the width as it is.
  const double scale = state && state->h_scale != 0 ? FixedToFloat(state->h_scale) / 100.0 : 1.0;
  advance[0] = w * scale;
  advance[1] = 0;
}
