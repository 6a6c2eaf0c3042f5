// Choosing an annotation's appearance, and placing it on the page (ISO 32000-1, 12.5.5).
//
// `zoom` is the display's scale, 1 for 100 %. A `rotation` other than 90, 180 or 270 counts as 0.
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "zolf/annot.h"

namespace zolf {

// What callers pass to a handler's GetAppearance.
inline constexpr uint16_t kAppearanceNormal = 1;
inline constexpr uint16_t kAppearanceFormFieldsOnly = 2;

// The form under N, R or D for the annotation's state. Null if there is none or it is damaged.
CosStream FindAppearance(CosDict annot, KSAtom key);
// What the annotation's handler answers, or else the normal appearance.
CosStream FindHandlerAppearance(CosDict annot, uint16_t kind, void* context = nullptr);

// The two above, for function tables.
KSBool PDAnnotGetAPEntry(PDAnnot annot, KSAtom key, CosObj* appearance);
KSBool PDAnnotGetNormalAppearance(PDAnnot annot, CosObj* appearance);
KSBool PDAnnotGetAppearance(PDAnnot annot, uint16_t kind, void* context, CosObj* appearance);

// Where an annotation stands once NoZoom and NoRotate have had their effect.
struct AnnotView {
  KSFloatRect rect;
  KSFloatMatrix matrix;  // from the plain rectangle to `rect`
};
AnnotView PDAnnotGetNoZoomNoRotateMatrix(const KSFloatRect& rect, uint32_t flags, float zoom,
                                         int32_t rotation);

// Where an appearance is drawn.
struct AppearancePlacement {
  KSFloatMatrix matrix;  // from the form's space to the page's; the form's own Matrix is part of it
  KSFloatRect bbox;      // the form's BBox, normalised
};
KSFloatMatrix PDAnnotGetBBoxToRectMatrix(CosDict appearance, const KSFloatRect& rect);
AppearancePlacement PDAnnotGetTransformedAppearanceRect(const KSFloatRect& rect, uint32_t flags,
                                                        CosDict appearance, float zoom,
                                                        int32_t rotation);

// What a watermark with /FixedPrint is placed on: a sheet of that size, or if the size is 0 and the
// watermark is virtual, the page.
struct PrintMedium {
  PDPage page = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};
// Gives the normalised rectangle. True if it is a watermark's and was moved for the medium.
bool PDAnnotGetFixedPrintRect(PDAnnot annot, KSFixedRect* rect, const PrintMedium& medium);

AppearancePlacement PDAnnotGetAppearanceMatrixEx(PDAnnot annot, uint32_t flags, CosDict appearance,
                                                 float zoom, int32_t rotation,
                                                 const PrintMedium& medium);
// With the annotation's own flags. The page may be null.
AppearancePlacement PDAnnotGetAppearanceMatrix(PDAnnot annot, CosDict appearance, float zoom,
                                               int32_t rotation, PDPage page);
AnnotView PDAnnotGetViewRect(PDAnnot annot, float zoom, int32_t rotation,
                             const PrintMedium& medium);

// From the page as a reader sees it, with the origin at its lower left, to the page's own space.
KSFloatMatrix PDPageGetUnrotateMatrix(PDPage page);

}  // namespace zolf
