/*
 * Turns a page's boxes, rotation and user unit into the sheet size and matrices that place the
 * page. PrintedPartOf picks the rectangle that may replace the crop box, and GeometryOf turns that
 * rectangle, brings its corner to the origin and scales it to points. Matrices multiply in the
 * order they apply, the left factor first. Nothing is kept between calls.
 */
#include "print/page_geometry.h"

#include <algorithm>

#include "zolf/page.h"

namespace zolf::print {

using vexel::Matrix;

namespace {

// A zero or negative unit counts as 1, so that a sheet neither collapses nor turns over.
double UserUnit(PDPage page) {
  const double unit = PDPageGetUserUnitSize(page);
  return unit > 0 ? unit : 1.0;
}

vexel::Rect Normalized(const KSFloatRect& box) {
  return {std::min(box.left, box.right), std::min(box.bottom, box.top),
          std::max(box.left, box.right), std::max(box.bottom, box.top)};
}

// A rotation in degrees brought into 0 to 359.
int32_t WithinATurn(int32_t rotation) { return ((rotation % 360) + 360) % 360; }

}  // namespace

vexel::Rect CropBox(PDPage page) {
  KSFixedRect box;
  PDPageGetCropBox(page, &box);
  return Normalized({KSFixedToFloat(box.left), KSFixedToFloat(box.bottom),
                     KSFixedToFloat(box.right), KSFixedToFloat(box.top)});
}

vexel::Rect ScaledCropBox(PDPage page) {
  KSFloatRect box;
  PDPageGetCropBoxInUserUnits(page, &box);
  return Normalized(box);
}

vexel::Matrix PDPrintSetPageTransform(const vexel::Rect& page_rect, PDPage page,
                                      vexel::Matrix* page_matrix) {
  // Scale(1, -1), Translate(0, -top), then Scale(unit, unit), each in the space the one before
  // made.
  Matrix m = Matrix::Translation(0, -page_rect.y1) * Matrix::Scale(1, -1);
  const double unit = UserUnit(page);
  if (unit > 1) m = Matrix::Scale(unit, unit) * m;
  if (page_matrix) *page_matrix = m * *page_matrix;
  return m;
}

int32_t AutoRotation(int32_t rotation, double width, double height, double paper_width,
                     double paper_height) {
  int32_t r = WithinATurn(rotation);
  if (width == height || !(paper_width > 0) || !(paper_height > 0)) return r;
  const bool page_portrait = height > width;
  const bool paper_portrait =
      paper_height == paper_width ? page_portrait : paper_height > paper_width;
  // The sizes are those before the turn, so a quarter-turned page lies across paper of its own
  // shape: a portrait page at 90 on portrait paper gets 90 + 270 = 360, which ends as 0.
  if (r == 90 || r == 270) {
    if (page_portrait == paper_portrait) r += 270;
  } else if (page_portrait != paper_portrait) {
    r += page_portrait ? 90 : 270;
  }
  return r % 360;
}

// The result points to the settings' own rectangle or to `media`, so that storage must outlive its
// use.
const KSFixedRect* PrintedPartOf(PDPage page, const PDPrintSettings& settings, KSFixedRect& media) {
  if (settings.pageRect) return settings.pageRect;
  // Auto-rotation is off for a page that keeps its media.
  const bool centre = settings.center || settings.rotateAndCenter;
  if (!settings.keepMedia || centre || settings.shrinkToFit) return nullptr;
  PDPageGetMediaBox(page, &media);
  return &media;
}

PageGeometry GeometryOf(PDPage page, std::optional<int32_t> rotation, const KSFixedRect* part) {
  PageGeometry g;
  g.crop = CropBox(page);
  // The part replaces the crop box without being cut to it; a part turned inside out is ignored,
  // and the crop box stands.
  if (part && !IsEmptyPart(part)) {
    g.crop = {KSFixedToFloat(part->left), KSFixedToFloat(part->bottom), KSFixedToFloat(part->right),
              KSFixedToFloat(part->top)};
  }
  const double unit = UserUnit(page);
  g.rotation = WithinATurn(rotation.value_or(PDPageGetRotate(page)));
  const double w = g.crop.x1 - g.crop.x0, h = g.crop.y1 - g.crop.y0;
  const bool turned = g.rotation == 90 || g.rotation == 270;
  g.width = (turned ? h : w) * unit;
  g.height = (turned ? w : h) * unit;
  // A page turns clockwise by its rotation (ISO 32000-1, 7.7.3.3).
  switch (g.rotation) {
    // With a crop box of 0 0 612 792, the corner (0, 0) goes to (0, 612), the upper left of a
    // sheet 792 wide and 612 high.
    case 90:
      g.turn = {0, -1, 1, 0, -g.crop.y0, g.crop.x1};
      break;
    case 180:
      g.turn = {-1, 0, 0, -1, g.crop.x1, g.crop.y1};
      break;
    case 270:
      g.turn = {0, 1, -1, 0, g.crop.y1, -g.crop.x0};
      break;
    // A rotation that is no multiple of 90 also lands here: the page is moved to the origin but
    // not turned.
    default:
      g.turn = Matrix::Translation(-g.crop.x0, -g.crop.y0);
  }
  g.unit = unit;
  g.page_to_sheet = g.turn * Matrix::Scale(unit, unit);
  g.flip = {1, 0, 0, -1, 0, g.crop.y1};
  return g;
}

}  // namespace zolf::print
