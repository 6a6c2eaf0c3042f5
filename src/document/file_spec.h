// File specifications, beyond zolf/file_spec.h.
#pragma once

#include "zolf/file_spec.h"

namespace zolf {

// A dictionary with both forms of a file name.
PDFileSpec PDFileSpecNewFromText(PDDoc doc, KSFileSys file_sys, KSText name);
// As PDFileSpecNewFromKSPath, but for printing, whose permission it needs instead.
PDFileSpec PDFileSpecCreateFromKSPath(PDDoc doc, KSFileSys file_sys, KSPathName path,
                                      KSPathName relative_to);
// Empties `text` if `spec` has no name.
void PDFileSpecGetFileNameText(PDFileSpec spec, KSText text, bool prefer_unicode);
// Finds the file relative to the document's own. The caller releases the path, which may be null.
void ResolveFileSpec(PDFileSpec spec, KSFileSys* file_sys, KSPathName* path);

}  // namespace zolf
