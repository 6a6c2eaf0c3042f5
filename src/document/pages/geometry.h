// Loading a page's boxes into its record, and what is derived from them.
#pragma once

#include <cstdint>

#include "document/pages/page.h"

namespace zolf {

// No page may be smaller than this many units a side, nor larger than the other (ISO 32000-1, C.2).
inline constexpr int32_t kLeastPageSide = 3;
inline constexpr int32_t kGreatestPageSide = 14400;

// Reads the boxes afresh. A damaged one marks the page unreadable, unless page errors are strict;
// the first such error is returned.
KSErrorCode LoadGeometry(PDPage page);
// Reads a page's boxes as making its record does, into nothing: a page without a MediaBox is
// given the default one, as its record would give it.
void ReadPageGeometry(PDDoc doc, CosDict page);
// The same as LoadGeometry, if the page has a dictionary.
void PDPageRefreshGeometry(PDPage page);
// Works out the width and height. Raises kErrPageSizeOutOfRange, and clamps the boxes, if they are
// out of range.
void ComputePageSize(PDPage page);
void ForgetBoundingBoxes(PDPage page);
// One of the page's 16-bit attributes, which every refresh of its geometry sets to 0; 0 for null.
uint16_t PDPageGetAttribute(PDPage page, size_t index);

// The nearest box of that name among the page and its ancestors, as it is written.
std::optional<KSFixedRect> PDGetInheritedRect(CosDict page, KSAtom name);
// Brings degrees within 0 to 359.
constexpr PDRotate NormalizeRotation(int64_t degrees) {
  return static_cast<PDRotate>((degrees % 360 + 360) % 360);
}
// Gives a page dictionary the rotation, or that much more than it has when relative, writing
// Rotate only where its ancestors give another.
void PDPageDictSetRotate(CosDict page, int32_t degrees, bool relative);
// Raises kErrBadParameter unless it is 0, 90, 180 or 270.
void PDCheckRightAngle(int32_t degrees);

// The two boxes that a document can choose (ISO 32000-1, 12.2), and their bits in the notification
// PDDocDidChangePageAreas.
enum PageArea : int32_t { kViewArea = 0, kViewClip = 1 };
inline constexpr int32_t kViewAreaChanged = 0x1;
inline constexpr int32_t kViewClipChanged = 0x2;

KSAtom PDDocGetPageBoxAtom(PDDoc doc, int32_t area);
// The document's choice if the preferences allow that, and otherwise the crop box.
void PDPageGetVisibleBox(PDPage page, int32_t area, KSFixedRect* box);
KSFixedRect VisibleBoxOf(PDPage page, int32_t area);

// A rotation that is added to that of every page, and is not saved.
PDRotate PDDocGetRotation(PDDoc doc);
void PDDocSetRotation(PDDoc doc, PDRotate rotation);

}  // namespace zolf
