/*
 * Keeps the base path and flags for reference XObjects in the preferences and hands out copies of
 * them.
 */
#include "document/reference_base.h"

#include "document/preferences.h"

namespace zolf {

void PDPrefSetRefXObjectBase(uint32_t flags, KSFileSys fs, KSPathName path) {
  // The path is copied first, so if that raises, the flags still match the old path.
  Prefs().ref_xobject_base = PathName::Copy(fs, path);
  Prefs().ref_xobject_flags = flags;
}

ReferenceBase CurrentReferenceBase() {
  return {.path = Prefs().ref_xobject_base, .flags = Prefs().ref_xobject_flags};
}

uint32_t PDPrefGetRefXObjectBase(KSFileSys* fs, KSPathName* path) {
  const PathName& base = Prefs().ref_xobject_base;
  if (fs) *fs = base.GetFileSys();
  if (path) *path = base ? KSFileSysCopyPathName(base.GetFileSys(), base.GetKSPathName()) : nullptr;
  return Prefs().ref_xobject_flags;
}

}  // namespace zolf
