#include "document/pages/matrices.h"

#include "document/pages/geometry.h"
#include "document/pages/page.h"
#include "document/pages/page_tree.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"

using namespace zolf;

namespace zolf {
namespace {

constexpr KSFixed kOne = kKSFixedOne;

KSFixed Negated(KSFixed value) { return SaturateFixed(-int64_t{value}); }

KSFixedMatrix DefaultMatrix(PDPage page, const KSFixedRect& box) {
  PDRotate rotation = 0;
  Try([&] { rotation = PDPageGetRotate(page); });
  switch (rotation) {
    case 90:
      return {0, -kOne, kOne, 0, Negated(box.bottom), box.right};
    case 180:
      return {-kOne, 0, 0, -kOne, box.right, box.top};
    case 270:
      return {0, kOne, -kOne, 0, box.top, Negated(box.left)};
    default:
      return {kOne, 0, 0, kOne, Negated(box.left), Negated(box.bottom)};
  }
}

KSFixedMatrix FlippedMatrix(PDPage page, const KSFixedRect& box) {
  const KSFixedMatrix upright = DefaultMatrix(page, box);
  KSFixedRect shown;
  KSFixedMatrixTransformRect(&shown, &upright, &box);
  const KSFixedMatrix flip = {kOne, 0, 0, -kOne, 0, shown.top};
  KSFixedMatrix flipped;
  KSFixedMatrixConcat(&flipped, &flip, &upright);
  return flipped;
}

KSFixedRect CropBox(PDPage page) {
  KSFixedRect box;
  PDPageGetCropBox(page, &box);
  return box;
}

}  // namespace

void PDPageGetRotationMatrix(PDPage page, KSFixedMatrix* matrix) {
  constexpr KSFixed kCosines[] = {kKSFixedOne, 0, -kKSFixedOne, 0};
  constexpr KSFixed kSines[] = {0, kKSFixedOne, 0, -kKSFixedOne};
  Require(matrix);
  // Only a page that states one of the four right angles as they are written has a matrix; any
  // other Rotate (-90 and 450 among them) leaves the caller's matrix as it was.
  const int64_t stated = PDGetInheritedAttr(Checked(page).dict, atoms::Rotate).AsInt().value_or(0);
  if (stated < 0 || stated > 270 || stated % 90 != 0) return;
  const PDRotate rotation = PDPageGetRotate(page);
  const KSFixed cosine = kCosines[rotation / 90], sine = kSines[rotation / 90];
  *matrix = {cosine, sine, -sine, cosine, 0, 0};
}

void PDPageGetVisibleBoxMatrix(PDPage page, int32_t area, KSFixedMatrix* matrix) {
  Require(matrix);
  *matrix = DefaultMatrix(page, VisibleBoxOf(page, area));
}

void PDPageGetVisibleBoxFlippedMatrix(PDPage page, int32_t area, KSFixedMatrix* matrix) {
  Require(matrix);
  *matrix = FlippedMatrix(page, VisibleBoxOf(page, area));
}

}  // namespace zolf

void PDPageGetDefaultMatrix(PDPage page, KSFixedMatrix* matrix) {
  Guard([&] {
    Require(matrix);
    *matrix = DefaultMatrix(page, CropBox(page));
  });
}

void PDPageGetFlippedMatrix(PDPage page, KSFixedMatrix* matrix) {
  Guard([&] {
    Require(matrix);
    *matrix = FlippedMatrix(page, CropBox(page));
  });
}
