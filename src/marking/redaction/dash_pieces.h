// Keeps the dashes of a cut stroke where they were.
#pragma once

#include <span>

#include "runtime/containers.h"
#include "zolf/content_path.h"

namespace zolf::redaction {

// Whether an element's stroke is dashed: lengths none of which is negative, adding up to more
// than nothing. A pattern of zero lengths draws a solid line.
bool DrawsDashes(PDEPath path);

// A stroke starts its dash pattern afresh at every subpath, so each piece that a cut leaves of a
// dashed stroke needs the phase that the uncut stroke had where the piece begins. `before` is
// the element's segment data before the cut. The pieces whose dashes already begin as they did
// stay in `path` as they were written; each other piece goes to a copy of `path` whose phase is
// the uncut stroke's there (its phase plus the length of its subpath up to the piece, in the
// element's own space, modulo the pattern). The copies come back in order, one reference each
// for the caller; none when the stroke is solid or nothing moved.
Vector<PDEPath> SeparateDashedPieces(PDEPath path, std::span<const int32_t> before);

}  // namespace zolf::redaction
