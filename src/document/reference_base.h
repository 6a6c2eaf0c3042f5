// The preference for where the files of reference XObjects are looked for.
#pragma once

#include "io/files/path_name.h"
#include "zolf/file_sys.h"

namespace zolf {

// Where the files of reference XObjects are looked for, and what is done about references.
struct ReferenceBase {
  PathName path;  // null: beside the referring document
  uint32_t flags = 0;
};
// A copy of the preference as it stands now.
ReferenceBase CurrentReferenceBase();

// Keeps a copy of the path, which may be null.
void PDPrefSetRefXObjectBase(uint32_t flags, KSFileSys fs, KSPathName path);
// Gives the flags, and a path that the caller releases. Either output may be null.
uint32_t PDPrefGetRefXObjectBase(KSFileSys* fs, KSPathName* path);

}  // namespace zolf
