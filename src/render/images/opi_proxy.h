// What an OPI dictionary says of the full image that an XObject stands for (ISO 32000-1, 14.11.7).
#pragma once

#include "cos/objects/views.h"
#include "graphics/model/value.h"

namespace zolf {

// `opi` is an XObject's entry, or the dictionary of one version. The result has "FileName", "Size"
// and "CropRect", and where they are given "ID" and "Tags", which holds numbers and texts in turn;
// "OPI_13" or "OPI_20" holds a copy of all the version's entries.
// Null when there is no usable dictionary.
Ref<const vexel::ValueDict> IPMakeOPIProxy(CosDict opi);

}  // namespace zolf
