// Image redaction: the samples of an image that lie under a region take the region's colour,
// and the image keeps its place, size and depth.
#pragma once

#include "marking/redaction/content_pass.h"
#include "zolf/content_images.h"

namespace zolf::redaction {

enum class ImageOutcome { kUntouched, kRedacted, kUnreadable };

// Rewrites the covered samples of an image XObject drawn by `image` (regions in the space of the
// element's list). An image whose samples cannot be read or written here is kUnreadable: the
// caller removes it whole. `replacement` receives a new element to put in the image's place when
// the stream is drawn elsewhere too and so was copied; the caller releases it. `mapped` receives
// the regions that met the image, in its sample space (the box 0, 0, Width, Height).
ImageOutcome RedactImage(PDEImage image, const RegionList& regions, PassSettings& settings,
                         bool shared, PDEImage* replacement, RegionList* mapped);

}  // namespace zolf::redaction
