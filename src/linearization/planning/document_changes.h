// Making each page independent of the page tree, as a linearized file needs (ISO 32000-1, F.3.10).
#pragma once

#include <span>

#include "cos/objects/views.h"

namespace zolf {

// Moves the inheritable attributes from the tree's nodes to its pages. Returns the pages, each of
// which is by then an indirect object of its own.
Vector<CosDict> PushDownPageAttributes(CosDict catalog);

// Removes the open action, and the actions of bookmarks and links, that lead to no page.
void RemoveDeadDestinations(CosDict catalog, std::span<const CosDict> pages);

}  // namespace zolf
