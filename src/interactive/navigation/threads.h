// Article threads, beyond zolf/thread.h.
#pragma once

#include <cstring>

#include "document/bead_ring.h"
#include "document/error_log.h"
#include "runtime/error.h"
#include "zolf/thread.h"

namespace zolf {

// Runs a step of the thread functions whose failure they pass over, and notes that failure in the
// document's log.
template <typename Step>
void TryNoted(PDDoc doc, Step step, int line = __builtin_LINE(),
              const char* file = __builtin_FILE()) {
  if (const KSErrorCode code = Try(step)) {
    const char* name = std::strrchr(file, '/');
    PDDocLogHandled(doc, code, name ? name + 1 : file, line);
  }
}

// What a linearized file requires of beads (ISO 32000-1, F.3.7). None of these raises.

// Gives every bead its /T.
void PDDocThreadsSetBeadThreads(PDDoc doc);
// Whether the pages seem not to list their beads.
bool PDDocThreadsNeedPageBeads(PDDoc doc);
// Lists every bead in the /B of its page.
void PDDocThreadsAddPageBeads(PDDoc doc);

}  // namespace zolf
