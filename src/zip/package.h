// A zip archive opened as a package: its entries addressed by package paths and read as streams.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "zip/package_file.h"
#include "zip/zip_archive.h"

namespace zolf::pkg {

// Collapses separators and "." and ".." segments; a segment that holds "#" ends the scan and is
// kept whole with the rest of the path. An empty path raises 22; a path that keeps nothing is "/".
std::string NormalizePath(std::string_view path, bool keep_leading_separator);

enum class EntryKind { kNone = 0, kFile = 1, kDirectory = 2 };

class Package {
 public:
  // Reads the archive's directory. With `strict_mimetype`, an archive without a "mimetype" entry
  // raises 47, and one whose "mimetype" is not stored as the first entry raises 46.
  static std::shared_ptr<Package> Open(std::shared_ptr<PkgFile> file, bool strict_mimetype);

  EntryKind GetEntryType(std::string_view path) const;
  // A reader of the file at `path`: 21 when there is none, 23 for a directory. Readers of one
  // package may be used in turn.
  std::unique_ptr<zip::EntryReader> OpenReader(std::string_view path) const;
  const zip::Directory& GetDirectory() const { return directory_; }

 private:
  Package(std::shared_ptr<PkgFile> file, zip::Directory directory)
      : file_(std::move(file)), directory_(std::move(directory)) {}
  const zip::CentralHeader* Find(const std::string& name) const;

  std::shared_ptr<PkgFile> file_;
  zip::Directory directory_;
};

}  // namespace zolf::pkg
