// Widening thin lines, so that hairlines and thin filled bars survive when a page is reproduced:
// in one content, and over the page contents, forms, tiling patterns and Type 3 glyphs of a
// document's pages.
#pragma once

#include <cmath>
#include <cstdint>

#include "zolf/document.h"
#include "zolf/layer_context.h"

struct _t_PDEContent;

namespace zolf {

// The pass flags of PDDocAdjustLineWidths.
enum : uint32_t {
  kAdjustType3Glyphs = 0x1,
  kAdjustTilingPatterns = 0x2,
};

// Called before each page with (pages done, pages in the range, percentage done, client data);
// non-zero cancels the pass.
using AdjustLineWidthsProgress = int32_t (*)(int32_t done, int32_t count, float percent,
                                             void* client_data);

inline bool FloatsNearlyEqual(float a, float b) { return std::fabs(a - b) < 0.001f; }

// Rewrites every stroke, thin filled rectangle and hairline-shaped fill of `content` whose width
// is at most `threshold` to be stroked `width` wide; containers hidden in `context` are not
// entered (a null context shows everything). Answers whether anything changed.
bool PDEContentAdjustLineWidths(_t_PDEContent& content, float threshold, float width,
                                PDOCContext context);

// The same over pages `first` to `last` of `doc`: their contents, their form XObjects, with
// kAdjustTilingPatterns their tiling patterns and with kAdjustType3Glyphs the glyphs of their
// Type 3 fonts. 1 when the pass ran to the end, 0 when `progress` cancelled it. Raises what
// adjusting a page's content raises, after the page is released.
KSBool PDDocAdjustLineWidths(PDDoc doc, float threshold, float width, uint32_t flags, int32_t first,
                             int32_t last, AdjustLineWidthsProgress progress, void* client_data);

}  // namespace zolf
