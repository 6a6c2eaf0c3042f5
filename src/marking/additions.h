// Watermarks and backgrounds added to a range of pages: the form is built once, from a page or a
// text, and every selected page gets it, as content on the addition's layer or as a Watermark
// annotation.
#pragma once

#include "zolf/annot.h"
#include "zolf/watermark.h"

namespace zolf {

// The resolved range: indexes first, first + step, ... up to last; empty when first < 0 or
// last < first.
struct PageSteps {
  int32_t first = 0;
  int32_t last = -1;
  int32_t step = 1;
  bool empty() const { return first < 0 || last < first; }
};
PageSteps PDCDResolvePageNumbers(int32_t first, int32_t last, int32_t selector, int32_t count);

// What the workers do beyond the parameters.
struct WorkerOptions {
  // Every page gets a fixed-print annotation, whatever the parameters say; the last one made is
  // handed out.
  PDAnnot* annot = nullptr;
  // The text worker: the form made, and the box painted behind each line.
  CosObj* form = nullptr;
  const WatermarkColorValue* highlight = nullptr;
};

// The workers, without permission requests. A missing record, or a text record whose size is
// below 4, does nothing. Raise what the layers below raise.
void PDCDAddWatermarkFromPage(PDDoc doc, PDPage page, const WatermarkParams* params,
                              const WorkerOptions& options = {});
void PDCDAddWatermarkFromText(PDDoc doc, const WatermarkTextParams* text,
                              const WatermarkParams* params, const WorkerOptions& options = {});

// "RaroRudu" 296: the text worker, handing out the form.
void PDCDAddWatermarkFromTextGetForm(PDDoc doc, WatermarkTextParams* text, WatermarkParams* params,
                                     CosObj* form);

// Whether `doc` is the scratch document of a virtual-watermark store, whose additions get no
// layer.
bool IsVirtualWatermarkScratch(PDDoc doc);

}  // namespace zolf
