// Article threads, beyond zolf/thread.h.
#pragma once

#include "document/bead_ring.h"
#include "zolf/thread.h"

namespace zolf {

// What a linearized file requires of beads (ISO 32000-1, F.3.7). None of these raises.

// Gives every bead its /T.
void PDDocThreadsSetBeadThreads(PDDoc doc);
// Whether the pages seem not to list their beads.
bool PDDocThreadsNeedPageBeads(PDDoc doc);
// Lists every bead in the /B of its page.
void PDDocThreadsAddPageBeads(PDDoc doc);

}  // namespace zolf
