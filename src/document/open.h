// Opening documents, beyond zolf/document.h.
#pragma once

#include "document/globals.h"
#include "zolf/document.h"

namespace zolf {

// The open document of this thread whose file is at that path, or null. Adds no reference.
PDDoc PDDocFindOpenByFile(KSPathName path, KSFileSys file_sys);

void PDDocSetOpenHook(PDDocOpenHookProc hook);
KSBool PDDocHasOpenHook();

// A document that gets no information dictionary.
PDDoc PDDocCreateForTool();

}  // namespace zolf
