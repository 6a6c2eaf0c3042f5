// Embedded files that reference XObjects name as their targets, copied out to be opened.
#pragma once

#include "cos/objects/views.h"
#include "io/files/path_name.h"
#include "zolf/document.h"

namespace zolf::attachments {

// The file that holds a copy of the embedded file of the reference dictionary's /F, made once a
// document and reference in a fresh folder of the process's temporary folder under the file's
// safe name, and removed when the document closes. A copy that fails is removed and its error
// raised; kErrBadFileSpec when /F holds no embedded file.
PathName ReferenceTargetCopy(PDDoc doc, CosDict reference);

}  // namespace zolf::attachments
