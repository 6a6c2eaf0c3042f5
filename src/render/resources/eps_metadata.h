// What a port learns of a form whose drawing is kept to be drawn again: the metadata of the form's
// replayable drawing, under kEpsMetadataKey in the metadata of the form's group.
#pragma once

#include <cstddef>
#include <string_view>

#include "cos/objects/views.h"
#include "graphics/model/value.h"
#include "zolf/document.h"

namespace zolf {

inline constexpr std::string_view kEpsMetadataKey = "Zolf_EPSMETA";
// The size of the block that tells of the graphics state of a retained form.
inline constexpr size_t kEpsStateInfoBytes = 868;

// The form's "CosNum", a zeroed "GStateInfo" block of "GStateInfoSize" bytes, the document's
// "DocID" (its permanent identifier, when it has one),
// "HasTransparency", "HasOverprint" and "HasResDependency" (1 or 0; the last when the form has no
// resources of its own, and takes those of where it is used), and for a reference XObject
// "Target": its "DocID", "PageNum" and "URL". `resources` are those where the form is used.
Ref<const vexel::ValueDict> FormEpsMetadata(PDDoc doc, CosStream form, CosDict resources);

// The group metadata `metadata`, which may be null, with the form's added.
Ref<const vexel::ValueDict> WithEpsMetadata(const Ref<const vexel::ValueDict>& metadata,
                                            Ref<const vexel::ValueDict> eps);

}  // namespace zolf
