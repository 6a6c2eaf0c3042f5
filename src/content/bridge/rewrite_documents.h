// Documents whose every page is read into elements and written back, as the model's function
// table offers it.
#pragma once

#include "zolf/document.h"
#include "zolf/file_sys.h"

namespace zolf {

// Opens the file with repair allowed and rewrites each page that can be acquired. The caller
// closes the document.
PDDoc PDDocOpenAndRewriteContents(KSPathName path);
// The same, then saves the document in full over its file and closes it. When some page could
// not be acquired, the pages are first carried into a new document.
void PDDocRewriteAndSave(KSPathName path);

}  // namespace zolf
