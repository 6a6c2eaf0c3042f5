// Cuts a path element against redaction regions, keeping what lies outside them.
#pragma once

#include "marking/redaction/region.h"
#include "zolf/content_path.h"

namespace zolf::redaction {

// Applies every region in turn to a path element that is filled or stroked, not both. A filled
// path keeps its area less the regions; a stroked one keeps the pieces of its segments outside
// them, segments that no region meets as they were, cut curves as curves, and curves whose
// control points lie on their ends as lines. True when a region touched the path; with
// `install` the new segment data is written into the element. Data that keeps nothing is a
// single move (12 bytes).
bool ClipPathToRegions(PDEPath element, std::span<const Region> regions, bool install);

}  // namespace zolf::redaction
