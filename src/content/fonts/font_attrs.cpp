// A font's attributes record: name, type, encoding, descriptor metrics, box, collection and
// writing mode, computed once for each document it is asked in.
#include <cmath>
#include <cstring>

#include "content/fonts/element_font.h"
#include "content/fonts/standard14.h"
#include "content/model/document_record.h"
#include "cos/reading/document_file.h"
#include "runtime/atoms.h"

using namespace zolf;

namespace {

// Clamps before the cast, since converting an out-of-range double to an integer is undefined:
// 40000 gives 32767. Fractions are cut toward zero, so -12.7 gives -12, and a value that is not a
// number counts as 0.
int16_t ToShort(CosValue value) {
  const double number = value.AsNumber().value_or(0);
  if (!std::isfinite(number)) return 0;
  return static_cast<int16_t>(std::clamp(number, -32768.0, 32767.0));
}

int32_t ToInt(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// Thousandths of a Type 3 box, truncated toward zero. A real of the file is held a little off
// its decimal text (0.001 is kept just below it), so the product is taken with that error
// removed before the fraction is cut: [0 0 1000 1000] through 0.001 gives 1000, not 999.
int32_t ToThousandths(double value) {
  // The allowance grows with the value, and the added 1 keeps it above zero for tiny ones. A
  // product of 999.9999999 gains about 0.000001 and is cut to 1000; negative values are pushed
  // away from zero likewise.
  const double scaled = value * 1000;
  const double error = (std::abs(scaled) + 1) * 1e-9;
  return ToInt(scaled < 0 ? scaled - error : scaled + error);
}

// Gives the null atom for anything but a string. Only the first 127 bytes count, so longer strings
// that agree that far share one atom.
KSAtom AtomOfString(CosValue value) {
  const std::optional<std::string_view> text = value.AsString();
  if (!text) return KSAtomNull;
  return Intern(text->substr(0, std::min<size_t>(text->size(), 127)));
}

void FillFromBuiltIn(const Standard14Metrics& metrics, PDEFontAttrs& attrs) {
  attrs.flags = metrics.flags;
  // The table's box runs left, bottom, right, top, while the record's runs left, top, right,
  // bottom, hence the swapped indices.
  attrs.fontBBox = {metrics.bbox[0], metrics.bbox[3], metrics.bbox[2], metrics.bbox[1]};
  attrs.missingWidth = metrics.missing_width;
  attrs.stemV = metrics.stem_v;
  attrs.stemH = metrics.stem_h;
  attrs.capHeight = metrics.cap_height;
  attrs.xHeight = metrics.x_height;
  attrs.ascent = metrics.ascent;
  attrs.descent = metrics.descent;
  attrs.leading = metrics.leading;
  attrs.maxWidth = metrics.max_width;
  attrs.avgWidth = metrics.avg_width;
  attrs.italicAngle = metrics.italic_angle;
}

uint32_t FontTypeOf(const _t_PDEFont& font) {
  const KSAtom subtype = font.subtype();
  if (subtype == atoms::Type1 || subtype == atoms::MMType1) return 1;
  if (subtype == atoms::TrueType) return 2;
  // A Type 0 font is classed by its descendant: CIDFontType2 shares 2 with TrueType, other
  // descendants give 3.
  if (font.IsType0()) return font.cid_subtype() == atoms::CIDFontType2 ? 2 : 3;
  if (font.IsTresk()) return 4;
  return 0;
}

}  // namespace

// The record must start zeroed, because GetAttrs can return without writing to it when a rebuilt
// document's font has no descriptor.
PDEFontAttrs _t_PDEFont::Attrs() {
  PDEFontAttrs attrs{};
  GetAttrs(&attrs, sizeof attrs);
  return attrs;
}

// Looks in the document's cache first and otherwise computes the whole record, whatever size the
// caller asked for. The result is stored only at the end, so an early return or a raise leaves
// nothing cached.
void _t_PDEFont::GetAttrs(PDEFontAttrs* out, size_t size) {
  Require(out != nullptr, kErrBadParameter);
  const CosDoc doc = PDECosObjGetDocNoRaise(cos_obj());
  PDEDocResRec* resources = doc ? &PDEDocFromCosDoc(doc).resources() : nullptr;
  if (resources) {
    if (const PDEFontAttrs* cached = resources->FindFontAttrs(this)) {
      PDESizedCopy(out, size, cached, sizeof *cached);
      return;
    }
  }
  PDEFontAttrs attrs{};
  const CosDict font(cos_obj());
  const CosDict descriptor =
      IsTresk() && !tresk_fonts_.empty() ? tresk_fonts_[0]->FontDescriptor() : FontDescriptor();
  attrs.fontType = FontTypeOf(*this);
  attrs.name = base_font_;
  attrs.type = subtype_;
  attrs.encoding = KSAtomNull;
  // A failure to name the encoding is swallowed and leaves the null atom; the other attributes are
  // still worth reporting.
  if (sys_encoding_) Try([&] { attrs.encoding = sys_encoding_->EncodingName(); });

  const Standard14Metrics* built_in =
      descriptor.IsDict() ? nullptr
                          : FindStandard14Metrics(HasStandInMetrics() ? StandInName() : base_font_);
  if (built_in && (IsBase14() || HasStandInMetrics())) {
    FillFromBuiltIn(*built_in, attrs);
  } else {
    // A damaged file's font without a descriptor has nothing to report.
    if (!IsType3() && !descriptor.IsDict() && doc && CosDocWasRebuilt(doc)) return;
    double box[4] = {0, 0, 0, 0};
    const CosArray box_array = (IsType3() ? font : descriptor).FindArray(atoms::FontBBox);
    for (int i = 0; i < 4; ++i) box[i] = box_array.Get(i).AsNumber().value_or(0);
    int32_t left = ToInt(box[0]), bottom = ToInt(box[1]), right = ToInt(box[2]),
            top = ToInt(box[3]);
    // Catches a missing box too, since its corners read as 0 0 0 0. The substitute is chosen
    // before the Type 3 matrix is applied, so it is scaled like a box from the file.
    if (left >= right || top <= bottom) {
      const bool vertical = sys_encoding_ && sys_encoding_->IsVertical();
      left = vertical ? -600 : 0;
      bottom = vertical ? -1200 : -500;
      right = vertical ? 600 : 1000;
      top = vertical ? 100 : 1000;
    }
    if (IsType3()) {
      const std::array<double, 6> m = Type3Matrix();
      const double x0 = m[0] * left + m[2] * bottom + m[4], y0 = m[1] * left + m[3] * bottom + m[5];
      const double x1 = m[0] * right + m[2] * top + m[4], y1 = m[1] * right + m[3] * top + m[5];
      left = ToThousandths(x0);
      bottom = ToThousandths(y0);
      right = ToThousandths(x1);
      top = ToThousandths(y1);
    } else {
      // Type 3 fonts skip these fields, which stay zero along with their flags.
      attrs.ascent = ToShort(descriptor.Get(atoms::Ascent));
      attrs.capHeight = ToShort(descriptor.Get(atoms::CapHeight));
      attrs.descent = ToShort(descriptor.Get(atoms::Descent));
      attrs.flags = static_cast<uint32_t>(descriptor.FindInt64(atoms::Flags).value_or(0));
      attrs.italicAngle = ToShort(descriptor.Get(atoms::ItalicAngle));
      attrs.stemV = ToShort(descriptor.Get(atoms::StemV));
      attrs.avgWidth = ToShort(descriptor.Get(atoms::AvgWidth));
      attrs.leading = ToShort(descriptor.Get(atoms::Leading));
      attrs.maxWidth = ToShort(descriptor.Get(atoms::MaxWidth));
      attrs.missingWidth = ToShort(descriptor.Get(atoms::MissingWidth));
      attrs.stemH = ToShort(descriptor.Get(atoms::StemH));
      attrs.xHeight = ToShort(descriptor.Get(atoms::XHeight));
    }
    attrs.fontBBox = {left, top, right, bottom};
  }

  attrs.psName = KSAtomNull;
  attrs.platformName = KSAtomNull;
  attrs.cidFontType = KSAtomNull;
  attrs.lang = KSAtomNull;
  attrs.registry = KSAtomNull;
  attrs.ordering = KSAtomNull;
  attrs.deltaEncoding = KSAtomNull;
  if (IsType0()) {
    const CosDict info = cid_font_.FindDict(atoms::CIDSystemInfo);
    attrs.wMode = wmode_;
    attrs.cidFontType = cid_subtype_;
    attrs.registry = AtomOfString(info.Get(atoms::Registry));
    attrs.ordering = AtomOfString(info.Get(atoms::Ordering));
    attrs.supplement = info.FindInt(atoms::Supplement).value_or(0);
    attrs.lang = descriptor.FindName(atoms::Lang).value_or(KSAtomNull);
  }
  // Must follow both branches above, as either may have set the flags.
  attrs.charSet = (attrs.flags & 32) ? Intern("Roman") : KSAtomNull;

  if (IsType0() && wmode_ && sys_encoding_ && sys_encoding_->IsVertical()) {
    const CosArray dw2 = cid_font_.FindArray(atoms::DW2);
    // Only a DW2 of exactly two entries is used; otherwise, or when its second is no integer, the
    // vertical advance is -1000.
    const int32_t w1y = dw2.size() == 2 ? dw2.Get(1).AsInt().value_or(-1000) : -1000;
    KSFixedRect& box = attrs.fontBBox;
    // Centres the box on the vertical writing line and shifts it by the advance. With left 0,
    // right 1000, top 1000, bottom -500 and advance -1000, the middle is 500 and the result is
    // left -500, right 500, top 0, bottom -1500. The middle is taken before either side moves.
    const int32_t mid = static_cast<int32_t>(std::floor((box.left + box.right) / 2.0));
    box.left -= mid;
    box.right -= mid;
    box.top += w1y;
    box.bottom += w1y;
  }
  PDESizedCopy(out, size, &attrs, sizeof attrs);
  // A font with no document has nowhere to keep the record, so it is computed again on each call.
  if (resources) resources->CacheFontAttrs(this, attrs);
}

std::array<double, 6> _t_PDEFont::Type3Matrix() const {
  const CosArray matrix = CosDict(cos_obj()).FindArray(atoms::FontMatrix);
  std::array<double, 6> values{};
  // Fewer than six entries, or a non-number among the first six, raises instead of falling back on
  // a default matrix. GetAttrs then fails before it has written to the caller's record. Entries
  // past the sixth are ignored.
  Require(matrix.size() >= 6, kErrPDEBadType3Font);
  for (int i = 0; i < 6; ++i) {
    const std::optional<double> value = matrix.Get(i).AsNumber();
    Require(value.has_value(), kErrPDEBadType3Font);
    values[i] = *value;
  }
  return values;
}
