// Placing a copy of a form or image in a content so that it shows inside a box of the page at an
// alignment, offset, scale, rotation and opacity that mean what the reader sees on a rotated page.
#pragma once

#include <string_view>

#include "zolf/content_elements.h"
#include "zolf/text.h"

namespace zolf {

// Alignment codes: left or top, centre, right or bottom, and stretch to the available size.
enum class Align : uint16_t { kStart = 0, kCentre = 1, kEnd = 2, kStretch = 3 };

struct Placement {
  // Null: the element's own box.
  const KSFixedRect* box = nullptr;
  int32_t page_rotation = 0;
  bool on_top = true;
  // The offsets are fractions of the available width and height.
  bool fractional_offsets = false;
  double offset_v = 0;
  uint16_t align_v = 1;
  double offset_h = 0;
  uint16_t align_h = 1;
  // Negative: fit the box keeping proportions, times the magnitude.
  double scale = 1;
  // Counter-clockwise, in whole degrees.
  int32_t rotation = 0;
  double opacity = 1;
  // When not empty, the copy is marked as a pagination artifact of this kind.
  std::string_view compound_type;
  KSText contents = nullptr;
};

// Inserts the copy; false without element or content. `inserted` receives the inserted element
// (the artifact container when there is one) with a reference for the caller, and `placed` the
// element's box as placed.
bool PDCDPlaceForm(PDEElement element, PDEContent content, const Placement& placement,
                   PDEElement* inserted = nullptr, KSFixedRect* placed = nullptr);

}  // namespace zolf
