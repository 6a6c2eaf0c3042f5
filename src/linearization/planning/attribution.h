// Deciding, from what uses each object, in which part of a linearized file it goes
// (ISO 32000-1, F.3).
#pragma once

#include <span>

#include "cos/objects/views.h"
#include "cos/writing/linearized/plan.h"

namespace zolf {

// Fills the collections and their references. Calls `did_meet_object` once for each object.
LinC AttributeObjects(CosDoc doc, std::span<const CosDict> pages,
                      FunctionRef<void()> did_meet_object);

}  // namespace zolf
