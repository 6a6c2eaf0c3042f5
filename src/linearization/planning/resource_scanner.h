// Finding where a content first uses each of some resources.
#pragma once

#include <array>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/atoms.h"

namespace zolf {

// The kinds of resource that operators name (ISO 32000-1, 7.8.3).
struct ResourceKind {
  KSAtom key;
  std::string_view operators[2];
};
inline constexpr std::array<ResourceKind, 7> kResourceKinds = {{
    {atoms::Font, {"Tf"}},
    {atoms::XObject, {"Do"}},
    {atoms::ColorSpace, {"cs", "CS"}},
    {atoms::ExtGState, {"gs"}},
    {atoms::Properties, {"BDC", "DP"}},
    {atoms::Pattern, {"scn", "SCN"}},
    {atoms::Shading, {"sh"}},
}};

// By the key of the kind, then by name.
using PendingResources = Map<std::pair<KSAtom, std::string_view>, CosValue>;

// Calls `found(kind, resource, position)` at the first use of each resource, and takes it out of
// `pending`. The content's inline images are read with `resources`. Raises for malformed content.
void CosScanContentResources(CosDoc doc, CosDict resources, ByteSpan content,
                             PendingResources& pending,
                             FunctionRef<void(KSAtom, CosValue, size_t)> found);

}  // namespace zolf
