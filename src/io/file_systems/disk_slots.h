// What the files that fill the disk's records share.
#pragma once

#include "io/file_systems/disk.h"

namespace zolf::disk {

inline const char* TextOf(KSPathName path) { return reinterpret_cast<const char*>(path); }
inline bool IsUsable(KSPathName path) { return path && *TextOf(path) != '\0'; }

// A path name that holds the text as it stands.
KSPathName NewPathName(std::string_view text);

// A narrow record differs from the others in a few slots.
void FillFileSlots(KSFileSysRec& record, bool narrow);
void FillPathSlots(KSFileSysRec& record, bool narrow);
void FillItemSlots(KSFileSysRec& record, bool narrow);

}  // namespace zolf::disk
