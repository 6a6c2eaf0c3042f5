// The filters that a file is embedded through, chosen from its name: data that is compressed
// already gains nothing from Flate.
#pragma once

#include "runtime/containers.h"
#include "zolf/file_sys.h"

namespace zolf::attachments {

// None for a file whose extension names a compressed format, else FlateDecode.
Vector<KSAtom> PDFileAttachmentFiltersForPath(KSFileSys fs, KSPathName path);

}  // namespace zolf::attachments
