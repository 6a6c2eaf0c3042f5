// The colour spaces that the thread's preferences and a document's output intent come to.
#pragma once

#include "cos/objects/views.h"
#include "graphics/model/color_space.h"
#include "zolf/document.h"

namespace zolf {

// `family` is gray, RGB or CMYK. It is the same object until the preferences change.
const Ref<const vexel::ColorSpace>& WorkingSpace(vexel::ColorFamily family);
// The device space of the family, which is always the same object.
const Ref<const vexel::ColorSpace>& PlainDeviceSpace(vexel::ColorFamily family);
// The display's calibration, or else the colour engine's display profile.
Ref<const vexel::ColorSpace> CalColorNewProfileColorSpace();

// The space of an ICC profile stream; null when the colour engine cannot use the data.
Ref<const vexel::ColorSpace> AcquireProfileSpace(PDDoc doc, CosStream profile);
// Of the document's first output intent (ISO 32000-1, 14.11.5); null when it has none that is
// usable, or the preferences ignore it and no claim of conformance demands it.
Ref<const vexel::ColorSpace> OutputIntentSpace(PDDoc doc);

}  // namespace zolf
