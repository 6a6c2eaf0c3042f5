// The points of a geospatial comment on the earth, for comment export.
#pragma once

#include "zolf/cos.h"
#include "zolf/document.h"

namespace zolf::geo {

// For a comment whose ExData is /MarkupGeo: its line ends, vertices or text corner in the page's
// geographic zones, as a direct array of target, latitude first; stops at the first point outside
// such a zone. The null object when no point converts or without the projection engine.
CosObj GeoCommentPoints(PDPage page, CosObj annot, CosDoc target);

}  // namespace zolf::geo
