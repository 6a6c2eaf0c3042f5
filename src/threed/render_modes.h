// The render modes of 3D views and nodes (ISO 32000-1 13.6.4.6, table 306): codes 1 to 15, which
// the run time shares, and their names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "cos/objects/views.h"

namespace zolf::threed {

inline constexpr int32_t kRenderModeSolid = 8;

// The name of a code, or nothing after an assertion report.
std::optional<std::string_view> PD3DRenderModeName(int32_t code);
// The code of a name; an unknown name is Solid after an assertion report.
int32_t PD3DRenderModeFromName(std::string_view name);
// Codes 1 to 15 as they are, anything else 0.
uint32_t PD3DRenderModeToRuntime(int32_t code);
// A new indirect 3DRenderMode dictionary holding the code's Subtype; null without a name.
CosDict PD3DRenderModeToCosObj(CosDoc doc, int32_t code);
// The code of a render-mode dictionary's head (Type, Subtype), or nothing: a dictionary of
// another type or without a Subtype name is reported.
std::optional<int32_t> PD3DRenderModeFromCosObj(CosValue object);

}  // namespace zolf::threed
