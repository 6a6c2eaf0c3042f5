// The "UCF" file system: path names that address the entries of an open package, so that code
// which reads through KSFile can open an entry as a file. It is read-only.
#pragma once

#include <memory>

#include "zip/zip_package.h"
#include "zolf/file_sys_record.h"

namespace zolf::pkg {

// The record, registered with the file systems on each thread's first call.
KSFileSys KSGetUCFFileSys();

// Opens the package at `path` of `fs` for the UCF file system: it must begin with a conformant
// "mimetype" entry. `mode` is kKSFileRead, or read and write, else kErrBadParameter is raised; a
// failure of the package library raises kErrFileGeneral.
std::shared_ptr<zip::ZipPackage> UCFOpenPackage(KSFileSys fs, KSPathName path, KSFileMode mode);
// The policies that UCFOpenPackage gives its packages: 3 for policy 100, else 0.
const IPkgPolicies& UCFPolicies();

// A path name of an entry: create it with KSFileSysCreatePathName on the record, the type
// atom "UCF", a pointer to the caller's std::shared_ptr<zip::ZipPackage> and the entry path as a C
// string.

}  // namespace zolf::pkg
