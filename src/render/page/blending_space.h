// The colour space in which a page's transparency blends (ISO 32000-1, 11.4.7).
#pragma once

#include "cos/objects/views.h"
#include "render/page/draw_options.h"
#include "runtime/slots.h"

namespace zolf {

// The thread's blending profile: when set, a page that is drawn in a group of its own blends in
// it, whatever the page says.
struct BlendingProfile {
  static constexpr Layer kLayer = Layer::kRender;

  Ref<const kce::Profile> profile;
};

inline Ref<const kce::Profile>& BlendingProfilePreference() {
  return ThreadSlot<BlendingProfile>().profile;
}

// Where a drawing composes the page.
Ref<const vexel::ColorSpace> PageBlendingSpace(PDPage page, const DrawOptions& options);

// A gray, RGB or CMYK space as the object that names it: a device space's name, a CalGray or
// CalRGB array, or an ICCBased array with a stream of its profile. Raises kErrBadColorSpace for
// other spaces.
CosValue ColorSpaceObject(CosDoc doc, const vexel::ColorSpace& space);

// Writes the /CS of the page's group, which it makes if need be; null removes it. Raises
// kErrBadColorSpace unless the space is gray, RGB or CMYK.
void PDPageSetBlendingColorSpace(PDPage page, VexelColorSpace space);

// Only 1 makes a page that names no space blend in the working RGB, and not in the working CMYK.
// PDPrefGetBlendInWorkingRGB reads it.
void PDPrefSetBlendInWorkingRGB(int16_t use_rgb);

}  // namespace zolf
