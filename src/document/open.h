// Opening documents, beyond zolf/document.h.
#pragma once

#include "document/globals.h"
#include "zolf/document.h"

namespace zolf {

// The open document of this thread whose file is at that path, or null. Adds no reference.
PDDoc PDDocFindOpenByFile(KSPathName path, KSFileSys file_sys);

// Opens by path on the default file system, repairing if need be; the repair gives up a stream
// whose /Length does not lead to its "endstream" rather than look for the end. Raises as
// PDDocOpen does.
PDDoc PDDocOpenStrictly(KSPathName path);

void PDDocSetOpenHook(PDDocOpenHookProc hook);
KSBool PDDocHasOpenHook();

// A document that gets no information dictionary.
PDDoc PDDocCreateForTool();

}  // namespace zolf
