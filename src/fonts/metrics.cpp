#include "fonts/metrics.h"

#include <algorithm>
#include <cstring>

#include "fonts/problems.h"
#include "runtime/atoms.h"
#include "values/geometry/fixed.h"

namespace zolf {
namespace {

static_assert(sizeof(PDFontMetricsRec) == 52);

struct MetricField {
  KSAtom key;
  int16_t PDFontMetricsRec::*field;
};

// In the order in which they are written. The flags come after the first three.
constexpr MetricField kMetricFields[] = {
    {atoms::Ascent, &PDFontMetricsRec::ascent},
    {atoms::CapHeight, &PDFontMetricsRec::capHeight},
    {atoms::Descent, &PDFontMetricsRec::descent},
    {atoms::ItalicAngle, &PDFontMetricsRec::italicAngle},
    {atoms::StemV, &PDFontMetricsRec::stemV},
    {atoms::AvgWidth, &PDFontMetricsRec::avgWidth},
    {atoms::Leading, &PDFontMetricsRec::leading},
    {atoms::MaxWidth, &PDFontMetricsRec::maxWidth},
    {atoms::MissingWidth, &PDFontMetricsRec::missingWidth},
    {atoms::StemH, &PDFontMetricsRec::stemH},
    {atoms::XHeight, &PDFontMetricsRec::xHeight},
};

constexpr int16_t kLargestMetric = 4000;
constexpr int16_t kLargestDescent = 1000;
constexpr int16_t kLargestLeading = 2000;
constexpr int16_t kUsualItalicAngle = 13;
constexpr KSFixedRect kDefaultBox = {KSFixedFromInt(-500), KSFixedFromInt(1500),
                                     KSFixedFromInt(1500), KSFixedFromInt(-800)};
constexpr int16_t kDefaultAscent = 1000;
constexpr int16_t kDefaultDescent = -800;
constexpr int16_t kDefaultStem = 100;
constexpr int16_t kDefaultCapHeight = 900;

PDFontMetricsRec ReadDescriptor(CosDict descriptor) {
  PDFontMetricsRec metrics{};
  metrics.flags = descriptor.FindInt(atoms::Flags).value_or(0);
  for (const MetricField& entry : kMetricFields) {
    metrics.*entry.field = static_cast<int16_t>(descriptor.FindInt(entry.key).value_or(0));
  }
  const CosArray box = descriptor.FindArray(atoms::FontBBox);
  const auto edge = [&](int index) { return KSDoubleToFixed(box[index].AsNumber().value_or(0)); };
  metrics.fontBBox = {edge(0), edge(3), edge(2), edge(1)};
  const auto panose = descriptor.FindDict(atoms::Style).FindString(atoms::Panose);
  if (panose && panose->size() >= sizeof metrics.style) {
    std::memcpy(metrics.style, panose->data(), sizeof metrics.style);
  }
  return metrics;
}

void ValidateBox(PDFont font, PDFontMetricsRec& metrics) {
  const KSFixedRect box = metrics.fontBBox;
  if (box.left < box.right && box.top > box.bottom) return;
  if (box.left || box.top || box.right || box.bottom) PDFontReportProblem(font, kErrBadFontBBox);
  metrics.fontBBox = kDefaultBox;
  if (metrics.descent == 0) metrics.descent = kDefaultDescent;
}

// A CJK substitute is chosen by its classification, so a CIDFont must have one.
void CompleteClass(PDFont font, PDFontMetricsRec& metrics) {
  const CJKDesign stated = CJKClassOf(metrics).design;
  if (stated.family_type != 0 && (stated.family_class != 0 || stated.subclass != 0)) return;

  CJKFontClass guess{kCJKSansDesign, CJKFontClass::kBookWeight, CJKFontClass::kProportional};
  if (stated.serif_style == kCJKRoundedDesign.serif_style) guess.design = kCJKRoundedDesign;
  if (metrics.flags & kPDFontSerif) guess.design = kCJKSerifDesign;
  if (metrics.flags & kPDFontFixedPitch) guess.proportion = CJKFontClass::kMonospaced;
  const std::string_view name = GXFntSvrStripStyleSuffix(font->name);
  const CJKFontClass chosen =
      GXFntSvrClassifyCJKFont(name, name, AtomName(font->collection)).value_or(guess);
  static_assert(sizeof chosen == sizeof metrics.style);
  std::memcpy(metrics.style, &chosen, sizeof metrics.style);
}

PDFontMetricsRec Validated(PDFont font, PDFontMetricsRec metrics) {
  for (int16_t* value :
       {&metrics.stemV, &metrics.stemH, &metrics.capHeight, &metrics.xHeight, &metrics.ascent}) {
    if (*value < 0 || *value > kLargestMetric) *value = 0;
  }
  if (metrics.descent < -kLargestMetric || metrics.descent > kLargestDescent) {
    metrics.descent = -kLargestMetric;
  }
  if (metrics.leading < 0 || metrics.leading > kLargestLeading) metrics.leading = 0;
  if (!(metrics.flags & (kPDFontSymbolic | kPDFontNonsymbolic))) {
    metrics.flags = kPDFontNonsymbolic | kPDFontSerif;
    PDFontReportProblem(font, kErrBadFontFlags);
  }
  ValidateBox(font, metrics);
  if (metrics.stemV == 0) metrics.stemV = kDefaultStem;
  if (metrics.ascent == 0) metrics.ascent = kDefaultAscent;
  if (metrics.capHeight == 0) metrics.capHeight = kDefaultCapHeight;
  if (metrics.italicAngle < -90) metrics.italicAngle = -kUsualItalicAngle;
  if (metrics.italicAngle > 90) metrics.italicAngle = kUsualItalicAngle;
  if (metrics.italicAngle != 0) metrics.flags |= kPDFontItalic;
  if (font->IsCIDFont()) CompleteClass(font, metrics);
  return metrics;
}

Ref<FontMetrics> ReadMetrics(PDFont font) {
  auto metrics = MakeRef<FontMetrics>();
  if (const CosDict descriptor = font->dict.FindDict(atoms::FontDescriptor)) {
    metrics->all = Validated(font, ReadDescriptor(descriptor));
    for (const CosEntry entry : descriptor.FindDict(atoms::FD)) {
      metrics->by_class[entry.key.Atom()] = Validated(font, ReadDescriptor(entry.value));
    }
  } else if (const auto standard = StandardFontOf(font)) {
    metrics->all = PDFontGetStdMetrics(*standard);
  } else {
    Require(font->IsSimple(), kErrBadFont);
    // Its widths fall back on Helvetica's too.
    PDFontReportProblem(font, kErrBadFont);
    metrics->all = PDFontGetStdMetrics(StandardFontWithStyle(
        StandardFont::kHelvetica, font->style & kStyleBold, font->style & kStyleItalic));
    metrics->stand_in = true;
  }
  return metrics;
}

const FontMetrics& MetricsOf(PDFont font) {
  font = PDFontGetLeaf(font);
  if (!font->metrics) font->metrics = ReadMetrics(font);
  return *font->metrics;
}

CosDict EnsureDescriptor(PDFont font) {
  if (const CosDict descriptor = font->dict.FindDict(atoms::FontDescriptor)) return descriptor;
  const CosDict descriptor = font->dict.EnsureDict(atoms::FontDescriptor, CosKind::kIndirect);
  descriptor.PutName(atoms::Type, atoms::FontDescriptor);
  return descriptor;
}

}  // namespace

const PDFontMetricsRec& PDFontGetDefaultMetrics(PDFont font) { return MetricsOf(font).all; }

const PDFontMetricsRec& PDFontGetMetricsForClass(PDFont font, KSAtom glyph_class) {
  const FontMetrics& metrics = MetricsOf(font);
  const auto found = metrics.by_class.find(glyph_class);
  const bool has_own = found != metrics.by_class.end() && glyph_class != atoms::Default &&
                       PDFontGetLeaf(font)->IsCIDFont();
  return has_own ? found->second : metrics.all;
}

int32_t PDFontGetDescriptorFlags(PDFont font) {
  return font->IsType0() ? 0 : PDFontGetDefaultMetrics(font).flags;
}

KSAtom PDFontGetLang(PDFont font) {
  const CosDict descriptor = PDFontGetLeaf(font)->dict.FindDict(atoms::FontDescriptor);
  return descriptor.FindName(atoms::Lang).value_or(KSAtomNull);
}

CJKFontClass CJKClassOf(const PDFontMetricsRec& metrics) {
  const uint8_t* style = metrics.style;
  return {{style[0], style[1], style[2], style[3]}, style[4], style[5]};
}

bool PDFontDictIsNonsymbolic(CosDict font_dict) {
  const auto name = NameOrStringText(font_dict.Get(atoms::BaseFont));
  if (!name) return false;
  if (const CosDict descriptor = font_dict.FindDict(atoms::FontDescriptor)) {
    return descriptor.FindInt(atoms::Flags).value_or(0) & kPDFontNonsymbolic;
  }
  const auto standard = FindStandardFont(*name);
  return standard && IsLatinStandardFont(*standard);
}

}  // namespace zolf

using namespace zolf;

void PDFontGetMetrics(PDFont font, PDFontMetricsRec* metrics, size_t size) {
  return Guard([&] {
    Require(metrics);
    std::memset(metrics, 0, size);
    PDFontValidate(font);
    // A caller is not given the stand-in's metrics as the font's own.
    Require(!MetricsOf(font).stand_in, kErrBadFont);
    const PDFontMetricsRec& own = PDFontGetDefaultMetrics(font);
    std::memcpy(metrics, &own, std::min(size, sizeof own));
  });
}

void PDFontSetMetrics(PDFont font, const PDFontMetricsRec* metrics, size_t size) {
  return Guard([&] {
    Require(metrics && size >= sizeof *metrics && !PDFontValidate(font).IsType3());
    // A descriptor put into a Type 0 font would hide its descendant's program.
    const PDFont leaf = PDFontGetLeaf(font);
    const CosDict descriptor = EnsureDescriptor(leaf);
    for (const MetricField& entry : kMetricFields) {
      if (entry.key == atoms::ItalicAngle) descriptor.PutInt(atoms::Flags, metrics->flags);
      descriptor.PutInt(entry.key, metrics->*entry.field);
    }
    // The font has a descriptor now, from which its metrics are read again.
    if (leaf->metrics && leaf->metrics->stand_in) leaf->metrics = nullptr;
    if (!leaf->metrics) return;
    PDFontMetricsRec& kept = leaf->metrics->all;
    for (const MetricField& entry : kMetricFields) kept.*entry.field = metrics->*entry.field;
    kept.flags = metrics->flags;
    kept.baselineOffset = metrics->baselineOffset;
  });
}
