// The bounding box of a font record, at font size 1.
#include <algorithm>
#include <cmath>

#include "fonts/metrics.h"
#include "fonts/widths.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "values/geometry/float_geometry.h"

namespace zolf {
namespace {

constexpr KSFixedRect kDefaultGlyphBox = {0, KSFixedFromInt(1000), KSFixedFromInt(1000),
                                          KSFixedFromInt(-500)};

KSFixedRect Scaled(const KSFixedRect& box, double factor) {
  const auto scale = [&](KSFixed edge) { return KSDoubleToFixed(KSFixedToDouble(edge) * factor); };
  return {scale(box.left), scale(box.top), scale(box.right), scale(box.bottom)};
}

bool ComputeType3Box(PDFont font) {
  double box[4];
  double m[6];
  if (!font->dict.FindArray(atoms::FontBBox).ReadNumbers(box) ||
      !font->dict.FindArray(atoms::FontMatrix).ReadNumbers(m)) {
    return false;
  }
  if (std::all_of(box, box + 4, [](double edge) { return edge == 0; })) {
    font->Set(kFontZeroBBox);
    return true;
  }
  const auto x = [&](int at) {
    return KSDoubleToFixed(m[0] * box[at] + m[2] * box[at + 1] + m[4]);
  };
  const auto y = [&](int at) {
    return KSDoubleToFixed(m[1] * box[at] + m[3] * box[at + 1] + m[5]);
  };
  font->bbox = {std::min(x(0), x(2)), std::max(y(0), y(2)), std::max(x(0), x(2)),
                std::min(y(0), y(2))};
  return true;
}

// Each descendant has its box already, if only the default one.
void ComputeType0Box(PDFont font) {
  KSFixedRect box = font->descendants[0]->bbox;
  for (const PDFont descendant : font->descendants) {
    const KSFixedRect& other = descendant->bbox;
    box = {std::min(box.left, other.left), std::max(box.top, other.top),
           std::max(box.right, other.right), std::min(box.bottom, other.bottom)};
  }
  if (font->writing_mode != 0) {
    // In vertical writing the pen is above the middle of the glyph.
    WidthTable defaults;
    PDFontReadDW2(font->descendants.back()->dict, defaults);
    const int64_t middle = (int64_t{box.left} + box.right) / 2;
    const int64_t drop = KSDoubleToFixed(defaults.default_position_y);
    box = {SaturateFixed(box.left - middle), SaturateFixed(box.top - drop),
           SaturateFixed(box.right - middle), SaturateFixed(box.bottom - drop)};
  }
  font->bbox = box;
}

// In whole thousandths.
std::optional<KSFixedRect> ReadGlyphBox(PDFont font) {
  const CosDict descriptor = font->dict.FindDict(atoms::FontDescriptor);
  if (!descriptor) {
    const auto standard = PDStdFontResourceIndex(font->name);
    if (!standard) return std::nullopt;
    return PDFontGetStdMetrics(*standard).fontBBox;
  }
  double box[4];
  if (!descriptor.FindArray(atoms::FontBBox).ReadNumbers(box)) return std::nullopt;
  const auto edge = [&](int index) { return KSDoubleToFixed(std::trunc(box[index])); };
  return KSFixedRect{edge(0), edge(3), edge(2), edge(1)};
}

}  // namespace

KSFixedRect GlyphBoxToTextSpace(const KSFixedRect& box) {
  return Scaled(box, 1.0 / kGlyphUnitsPerEm);
}

bool PDFontComputeBBox(PDFont font) {
  if (font->IsType3()) return ComputeType3Box(font);
  if (font->IsType0()) {
    ComputeType0Box(font);
    return true;
  }
  const auto box = ReadGlyphBox(font);
  if (!box) return false;
  const bool sound = box->left < box->right && box->top > box->bottom;
  font->bbox = GlyphBoxToTextSpace(sound ? *box : kDefaultGlyphBox);
  return true;
}

KSFloatRect PDFontGetFloatBBox(PDFont font) { return KSFloatRectFromFixed(font->bbox); }

}  // namespace zolf

using namespace zolf;

void PDFontGetBBox(PDFont font, KSFixedRect* box) {
  return Guard([&] {
    Require(font && box);
    *box = Scaled(font->bbox, kGlyphUnitsPerEm);
  });
}

void PDFontGetFontMatrix(PDFont font, KSFixedMatrix* matrix) {
  return Guard([&] {
    Require(font && font->IsType3() && matrix);
    double m[6];
    Require(font->dict.FindArray(atoms::FontMatrix).ReadNumbers(m), kErrPageBadType3Font);
    *matrix = {KSDoubleToFixed(m[0]), KSDoubleToFixed(m[1]), KSDoubleToFixed(m[2]),
               KSDoubleToFixed(m[3]), KSDoubleToFixed(m[4]), KSDoubleToFixed(m[5])};
  });
}
