// How the content pass of redaction keeps what a stroke paints out of the regions.
#pragma once

#include "marking/redaction/region.h"
#include "zolf/content_path.h"

namespace zolf::redaction {

enum class StrokeClip {
  kAsItWas,        // it paints nothing inside the regions
  kClipped,        // it has a clip of its own now
  kPaintsNothing,  // all it paints lies inside them: it goes
};

// The cut leaves the centre line of a stroke outside the regions, yet its width, caps and joins
// may still paint inside them, as may a stroke whose centre line no region meets. Such a stroke
// is drawn under a clip of its own that leaves the regions out: its clip and one more member,
// a box round all it paints less the regions it reaches into.
StrokeClip ClipStrokeOut(PDEPath path, const RegionList& meeting);

}  // namespace zolf::redaction
