// Optional content as ports are told of it. They know a group by its OCGID, a number.
#pragma once

#include "cos/objects/views.h"
#include "graphics/model/value.h"
#include "zolf/document.h"

namespace zolf {

// The groups and the configurations. Null for a document without optional content.
Ref<const vexel::ValueDict> DescribeLayers(PDDoc doc);
// For the value of an /OC entry. Null if it names no group.
Ref<const vexel::ValueDict> DescribeMembership(CosValue membership);

}  // namespace zolf
