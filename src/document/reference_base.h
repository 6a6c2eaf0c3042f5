// The preference for where the files of reference XObjects are looked for.
#pragma once

#include "zolf/file_sys.h"

namespace zolf {

// Keeps a copy of the path, which may be null.
void PDPrefSetRefXObjectBase(uint32_t flags, KSFileSys fs, KSPathName path);
// Gives the flags, and a path that the caller releases. Either output may be null.
uint32_t PDPrefGetRefXObjectBase(KSFileSys* fs, KSPathName* path);

}  // namespace zolf
