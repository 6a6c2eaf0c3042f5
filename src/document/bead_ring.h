// The beads of an article thread, in the order of their /N links.
#pragma once

#include "cos/objects/views.h"

namespace zolf {

// The beads from `first` on, each once. A damaged ring may end, or loop back to another bead.
Vector<CosDict> BeadRing(CosDict first);

}  // namespace zolf
