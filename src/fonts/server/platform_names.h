// The names by which the system knows fonts: a record of procedures that each thread installs in
// its font server when it starts.
#pragma once

#include <cstddef>

#include "glyphs/font.h"

namespace zolf {

struct PlatformFontProcs {
  // Writes the face name by which the system selects the font, in the host encoding and ended
  // with a zero, into the buffer; gives its length, or 0 when the system has no name for the font.
  size_t (*face_name)(const GXFontDict& font, char* buffer, size_t size);
  // Frees the record when it is the thread's current one.
  void (*destroy)(PlatformFontProcs* procs);
};

// Makes the thread's record; it becomes the thread's current one.
PlatformFontProcs* WinFontProcsNew();

// Destroys the record installed before, through its own procedure, and installs this one. The
// thread's font server destroys the last one when it stops.
void GXFntSvrSetPlatformFontProcs(PlatformFontProcs* procs);
// Both procedures are null when none is installed.
const PlatformFontProcs& GXFntSvrGetPlatformFontProcs();

}  // namespace zolf
