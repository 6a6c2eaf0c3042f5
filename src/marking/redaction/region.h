// Redaction regions: the areas of one page whose content goes, made from Redact annotations or
// from region descriptions, and the map of them by page.
#pragma once

#include <map>

#include "cos/objects/views.h"
#include "graphics/area/area_path.h"
#include "runtime/containers.h"
#include "zolf/cos.h"
#include "zolf/redaction.h"

namespace zolf::redaction {

// The kinds of content a region applies to, as the coverage test reads them.
enum RegionKind : uint16_t {
  kVisibleText = 0x01,
  kInvisibleText = 0x02,
  kImageContent = 0x04,
  kAnnotationContent = 0x08,
  kPathContent = 0x10,
  kEveryKind = 0xFFFF,
};

struct Region {
  // The area in the page's (or the enclosing list's) space; without it the region is skipped.
  std::optional<vexel::AreaPath> outline;
  int32_t page = -1;
  RedactColorValue color{};
  bool filled = false;  // carries a colour
  bool has_overlay_text = false;
  CosObj overlay_form = kCosNullObj;  // the annotation's RO stream
  KSFixedMatrix overlay_matrix{0x10000, 0, 0, 0x10000, 0, 0};
  uint16_t kinds = 0;
  PDAnnot annot = kCosNullObj;
};

using RegionList = Vector<Region>;
// Page index (ascending) to its regions, in the order they were added.
using RegionMap = std::map<int32_t, RegionList>;

// The region of a Redact annotation; without an outline for anything else. A negative page is
// looked up.
Region RegionFromAnnot(PDAnnot annot, int32_t page, PDDoc doc);
Region RegionFromDesc(const RedactRegionDesc& desc);

// The outline through the corners of one quadrilateral, given in order round it; a bow-tie
// (corners given across) becomes their convex hull, so no wedge of the mark escapes.
vexel::AreaPath QuadOutline(std::span<const vexel::Point, 4> corners);

}  // namespace zolf::redaction
