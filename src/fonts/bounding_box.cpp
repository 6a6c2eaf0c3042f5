// The bounding box of a font record, at font size 1.
#include <algorithm>
#include <cmath>
#include <optional>

#include "fonts/font.h"
#include "fonts/metrics.h"
#include "fonts/widths.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "values/geometry/float_geometry.h"

namespace zolf {
namespace {

// Edges run left, top, right, bottom with y up, so the top is the larger number.
constexpr KSFixedRect kDefaultGlyphBox = {0, KSFixedFromInt(1000), KSFixedFromInt(1000),
                                          KSFixedFromInt(-500)};
constexpr KSFixedRect kDefaultVerticalGlyphBox = {KSFixedFromInt(-600), KSFixedFromInt(100),
                                                  KSFixedFromInt(600), KSFixedFromInt(-1200)};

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
  // An all-zero box counts as success but leaves font->bbox as it was; the flag is what records
  // it. The matrix must have been readable even so.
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
  // The matrix may flip an axis, so the mapped corners are put in order again: y from 0 to 700
  // under a factor of -0.001 gives 0 and -0.7, and the top becomes 0.
  font->bbox = {std::min(x(0), x(2)), std::max(y(0), y(2)), std::max(x(0), x(2)),
                std::min(y(0), y(2))};
  return true;
}

// Declared ahead because the two functions call each other: a Type 0 font asks for the boxes of
// its descendants.
std::optional<KSFixedRect> ComputeBox(PDFont font);

// The union of the descendants' boxes, each computed afresh: a descendant without a box of its own
// leaves the whole font without one.
std::optional<KSFixedRect> ComputeType0Box(PDFont font) {
  // Starts inside out, so that the first descendant's edges replace all four.
  KSFixedRect box = {kKSFixedMax - 1, -kKSFixedMax, -kKSFixedMax, kKSFixedMax - 1};
  for (const PDFont descendant : font->descendants) {
    const auto other = ComputeBox(descendant);
    if (!other) return std::nullopt;
    box = {std::min(box.left, other->left), std::max(box.top, other->top),
           std::max(box.right, other->right), std::min(box.bottom, other->bottom)};
  }
  if (font->writing_mode != 0) {
    // In vertical writing the pen is above the middle of the glyph.
    WidthTable defaults;
    PDFontReadDW2(font->descendants.back()->dict, defaults);
    // Summed in 64 bits, since two fixed values near the limit would overflow 32. With a
    // default_position_y of 0.88, a box from 0 to 1 across and from -0.2 to 0.9 in height becomes
    // -0.5 to 0.5 and -1.08 to 0.02.
    const int64_t middle = (int64_t{box.left} + box.right) / 2;
    const int64_t drop = KSDoubleToFixed(defaults.default_position_y);
    box = {SaturateFixed(box.left - middle), SaturateFixed(box.top - drop),
           SaturateFixed(box.right - middle), SaturateFixed(box.bottom - drop)};
  }
  return box;
}

// In whole thousandths.
std::optional<KSFixedRect> ReadGlyphBox(PDFont font) {
  const CosDict descriptor = font->dict.FindDict(atoms::FontDescriptor);
  if (!descriptor) {
    // The built-in metrics serve a standard font without a descriptor. Once there is a descriptor,
    // a missing FontBBox means no box, with no return to those metrics.
    const auto standard = StandardFontOf(font);
    if (!standard) return std::nullopt;
    return PDFontGetStdMetrics(*standard).fontBBox;
  }
  double box[4];
  if (!descriptor.FindArray(atoms::FontBBox).ReadNumbers(box)) return std::nullopt;
  // PDF lists left, bottom, right, top, hence the order 0, 3, 2, 1 below. Fractions are cut
  // towards zero: -212.7 becomes -212.
  const auto edge = [&](int index) { return KSDoubleToFixed(std::trunc(box[index])); };
  return KSFixedRect{edge(0), edge(3), edge(2), edge(1)};
}

// A box that is not one takes a default for the direction that the font's encoding names, even
// where a simple font is drawn across all the same.
KSFixedRect DefaultGlyphBox(PDFont font) {
  const bool vertical = !font->IsCIDFont() && PDFontComputeWMode(font->dict.Get(atoms::Encoding));
  return vertical ? kDefaultVerticalGlyphBox : kDefaultGlyphBox;
}

// The box the dictionaries give, stored nowhere.
std::optional<KSFixedRect> ComputeBox(PDFont font) {
  if (font->IsType3()) {
    // ComputeType3Box leaves its result in font->bbox, so it is read back from there.
    if (!ComputeType3Box(font)) return std::nullopt;
    return font->bbox;
  }
  if (font->IsType0()) return ComputeType0Box(font);
  const auto box = ReadGlyphBox(font);
  if (!box) return std::nullopt;
  // Both dimensions must be positive. A box of four zeros, or one with its edges swapped, takes
  // the default, while a missing box has already returned without one.
  const bool sound = box->left < box->right && box->top > box->bottom;
  return GlyphBoxToTextSpace(sound ? *box : DefaultGlyphBox(font));
}

}  // namespace

KSFixedRect GlyphBoxToTextSpace(const KSFixedRect& box) {
  return Scaled(box, 1.0 / kGlyphUnitsPerEm);
}

// False means that no box could be read; font->bbox then keeps its former value.
bool PDFontComputeBBox(PDFont font) {
  if (font->IsType3()) return ComputeType3Box(font);
  const auto box = ComputeBox(font);
  if (!box) return false;
  font->bbox = *box;
  return true;
}

KSFloatRect PDFontGetFloatBBox(PDFont font) { return KSFloatRectFromFixed(font->bbox); }

}  // namespace zolf

using namespace zolf;

// Reads the stored box and computes none, so PDFontComputeBBox has to have run before. The factor
// undoes GlyphBoxToTextSpace.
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
    // Six numbers must be readable before the caller's matrix is written, so a bad array leaves it
    // untouched.
    Require(font->dict.FindArray(atoms::FontMatrix).ReadNumbers(m), kErrPageBadType3Font);
    *matrix = {KSDoubleToFixed(m[0]), KSDoubleToFixed(m[1]), KSDoubleToFixed(m[2]),
               KSDoubleToFixed(m[3]), KSDoubleToFixed(m[4]), KSDoubleToFixed(m[5])};
  });
}
