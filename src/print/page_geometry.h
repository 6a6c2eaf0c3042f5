// Where a page stands on its sheet: the crop box, turned by the page's rotation, fills the sheet.
#pragma once

#include <optional>

#include "graphics/model/geometry.h"
#include "zolf/document.h"
#include "zolf/geometry.h"
#include "zolf/print.h"

namespace zolf::print {

struct PageGeometry {
  vexel::Rect crop;  // in the page's space
  int32_t rotation = 0;
  double unit = 1;               // the page's user unit, in points
  double width = 0, height = 0;  // of the sheet, in points
  // The page turned by its rotation, with the corner of its crop box at the origin, in the
  // page's own units.
  vexel::Matrix turn;
  vexel::Matrix page_to_sheet;  // the sheet's space has y up from its lower left corner
  // [1 0 0 -1 0 top]: the page's space with y running down from the top of the crop box.
  vexel::Matrix flip;
};

// `rotation`, when given, turns the page in place of its own rotation. `part`, when given and not
// empty, is the part of the page to print, in its default user space, in place of its crop box.
PageGeometry GeometryOf(PDPage page, std::optional<int32_t> rotation = std::nullopt,
                        const KSFixedRect* part = nullptr);
// The part of a page that a job prints in place of its crop box: the settings' page rectangle
// when they give one; the page's media box, stored in `media`, when the job keeps the page's media
// and neither centres, fits nor turns it; else null.
const KSFixedRect* PrintedPartOf(PDPage page, const PDPrintSettings& settings, KSFixedRect& media);
// Whether a part of a page to print holds nothing: its right side left of its left one or its top
// below its bottom.
inline bool IsEmptyPart(const KSFixedRect* part) {
  return part && (part->right < part->left || part->top < part->bottom);
}

// The rotation that turns a page of rotation `rotation` and a crop box of `width` by `height`
// onto paper of `paper_width` by `paper_height` the way the paper stands: a page already
// turned to the paper's way stands upright, and a portrait page turns counterclockwise onto
// landscape paper. A square page keeps its rotation.
int32_t AutoRotation(int32_t rotation, double width, double height, double paper_width,
                     double paper_height);

// The crop box in the page's space, in the page's own units.
vexel::Rect CropBox(PDPage page);
// The crop box in the page's space, with the user unit applied.
vexel::Rect ScaledCropBox(PDPage page);

// What turns a port whose space runs down from the top of the sheet into the page's space:
// flipped at the top of `page_rect` (in points, the user unit applied), then scaled by the page's
// user unit. Returns the matrix that the port takes, and concatenates it to `page_matrix` when
// given, which then maps the page's space to the sheet's.
vexel::Matrix PDPrintSetPageTransform(const vexel::Rect& page_rect, PDPage page,
                                      vexel::Matrix* page_matrix);

}  // namespace zolf::print
