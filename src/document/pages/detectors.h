// Quick answers, from the resources alone, about what a page needs of drawing and printing. The
// options are those of ResourceEnumerator.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "cos/objects/views.h"
#include "document/pages/resource_enumerator.h"
#include "runtime/function_ref.h"
#include "runtime/hook.h"
#include "zolf/page.h"

namespace zolf {

bool PDPageDetectTransparency(CosDict page, uint32_t options);
// Whether an annotation is a 3D or RichMedia one whose scene is drawn over a clear background.
inline Hook<bool(CosDict)> transparent_3d_view_hook;
// Overprint counts only together with a spot colour or overprint mode 1.
bool PDPageDetectOverprint(CosDict page, uint32_t options);
// `resources` are those that an XObject without its own falls back on.
bool PDXObjectHasTransparency(CosStream xobject, CosDict resources);
bool PDXObjectHasOverprint(CosStream xobject, CosDict resources);

KSBool PDPageHasOverprintAll(PDPage page);
// Whether it has a CalGray, CalRGB, Lab or ICCBased space.
bool PDPageHasDeviceIndependentColor(PDPage page);

// Whether a colourant is a spot colour, and not a process colour, All or None.
bool IsSpotColorant(std::string_view name);

// Receives a spot colour with its CMYK equivalent, and returns whether to go on.
using OpiSpotVisitor = FunctionRef<bool(std::string_view name, const std::array<double, 4>& cmyk)>;
// Which of cyan, magenta, yellow and black the page's OPI proxies use (ISO 32000-1, 14.11.7).
std::array<bool, 4> PDPageDetectOPIColors(PDPage page, OpiSpotVisitor visit_spot = {});

}  // namespace zolf
