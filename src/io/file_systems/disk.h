// The file systems of the disk. Their path names are strings, and any plain string serves as one.
#pragma once

#include "platform/file.h"
#include "runtime/containers.h"
#include "zolf/file_sys.h"

namespace zolf {

// Raised by a getTempPathName slot that has run out of names.
inline constexpr KSErrorCode kErrNoTemporaryName = 0x40000018;

// The default file system, named "DOS", and its twin named "Win".
KSFileSys DiskFileSys();
KSFileSys AlternateDiskFileSys();
// A plainer one, also named "DOS": it takes no texts as device-independent paths, frees whatever
// it is asked to release, and does not rename onto an existing file.
KSFileSys NarrowDiskFileSys();

KSErrorCode ErrorFromSystem(platform::SystemError error);

// Whether `path` is a symbolic link of the disk; false on every other file system.
bool IsSymbolicLinkOnDisk(KSFileSys fs, KSPathName path);

// An unused name in `folder`, which ends in a slash; without one, in the process's private folder.
String MakeTemporaryName(std::string_view folder = {});
// Whether this process made the name up.
bool IsTemporaryName(std::string_view path);

}  // namespace zolf
