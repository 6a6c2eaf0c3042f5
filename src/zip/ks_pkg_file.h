// The package library's files over the library's own file systems, so that a package can live in
// any file that a KSFileSys reaches.
#pragma once

#include <memory>

#include "zip/package_file.h"
#include "zolf/file_sys_record.h"

namespace zolf::pkg {

// Opens `path` of `fs` with a package open mode: read gives read, write gives write and truncate
// gives create. A failure of the file system raises as an input/output failure with its text.
std::shared_ptr<PkgFile> OpenKSPkgFile(KSFileSys fs, KSPathName path, int mode);

// The package library's view of one file system. Exactly one exists per file system, made on first
// request and kept until the process ends.
class KSPkgFileSystem {
 public:
  explicit KSPkgFileSystem(KSFileSys fs) : fs_(fs) {}
  KSFileSys FileSystem() const { return fs_; }
  std::shared_ptr<PkgFile> OpenFile(KSPathName path, int mode) const {
    return OpenKSPkgFile(fs_, path, mode);
  }

 private:
  KSFileSys fs_;
};

// The adapter of `fs`; threads may ask at once.
KSPkgFileSystem& GetKSPkgFileSystem(KSFileSys fs);

}  // namespace zolf::pkg
