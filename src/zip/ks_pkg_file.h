// The package library's file system, files and file names over the library's own file systems,
// so that a package can live in any file that a KSFileSys reaches.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "zip/package_file.h"
#include "zolf/file_sys_record.h"

namespace zolf::pkg {

// The package library's view of one file system. Exactly one exists per file system, made on first
// request and kept until the process ends. It opens existing files only: making temporary files,
// removing files and making names from texts raise kErrMethodUnavailable.
class KSPkgFileSystem final : public IPkgFileSystem {
 public:
  explicit KSPkgFileSystem(KSFileSys fs) : fs_(fs) {}
  KSFileSys FileSystem() const { return fs_; }

  // `name` must be a KSPkgFSFileName of this file system. Read gives read, write gives write and
  // truncate gives create; other bits are dropped. A failure of the file system raises as an
  // input/output failure.
  std::shared_ptr<IPkgFSFile> OpenFile(const std::shared_ptr<IPkgFSFileName>& name,
                                       int mode) override;
  std::shared_ptr<IPkgFSFile> CreateTempFile() override;
  void RemoveFile(const IPkgFSFileName& name) override;
  std::shared_ptr<IPkgFSFileName> MakeFileName(std::string_view text) override;

 private:
  KSFileSys fs_;
};

// A path of a file system, owned: it is released through the file system with the name.
class KSPkgFSFileName final : public IPkgFSFileName {
 public:
  // Takes `path` over.
  KSPkgFSFileName(KSPkgFileSystem& owner, KSPathName path) : owner_(owner), path_(path) {}
  ~KSPkgFSFileName() override;

  IPkgFileSystem& GetFileSystem() const override { return owner_; }
  // The path's display string, asked for once.
  std::string GetText() const override;
  KSPathName Path() const { return path_; }

 private:
  KSPkgFileSystem& owner_;
  KSPathName path_;
  mutable std::string text_;
  mutable bool has_text_ = false;
};

// The adapter of `fs`; threads may ask at once.
KSPkgFileSystem& GetKSPkgFileSystem(KSFileSys fs);
// A name for a copy of `path` of `fs`.
std::shared_ptr<KSPkgFSFileName> MakeKSPkgFSFileName(KSFileSys fs, KSPathName path);

}  // namespace zolf::pkg
