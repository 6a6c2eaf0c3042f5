// Watermark annotations whose appearance is a placed addition, optionally with the fixed print
// dictionary that tells a printing application where the watermark goes on the printed media.
#pragma once

#include <string_view>

#include "marking/placement.h"
#include "zolf/annot.h"
#include "zolf/content_objects.h"
#include "zolf/page.h"

namespace zolf {

struct FixedPrintRequest {
  std::string_view subtype;          // empty: "Watermark"
  const KSFixedRect* box = nullptr;  // the page's crop box
  int32_t page_rotation = 0;
  bool fractional_offsets = false;
  double offset_v = 0;
  uint16_t align_v = 1;
  double offset_h = 0;
  uint16_t align_h = 1;
  double scale = 1;
  int32_t rotation = 0;  // whole degrees
  double opacity = 1;
  bool fixed_print = true;
  std::string_view compound_type;
  KSText contents = nullptr;
};

// Adds the annotation after the page's last one, its Rect measured as if the crop box began at
// the origin; `annot`, when given, receives it. Raises kErrNumberOutOfRange for a placement whose
// numbers do not fit, before the annotation is added.
void PDCDAddFixedPrintAnnot(PDEForm form, PDPage page, const FixedPrintRequest& request,
                            PDAnnot* annot = nullptr);

// Whether one of the page's annotations is a Watermark with a FixedPrint dictionary.
bool PDPageHasFixedPrintWatermark(PDPage page);

}  // namespace zolf
