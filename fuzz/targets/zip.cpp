// Reads a zip archive's directory and every entry, then copies the entries into a new archive and
// reads that back.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/target.h"
#include "zip/package_error.h"
#include "zip/package_file.h"
#include "zip/zip_archive.h"

namespace zolf::fuzz {
namespace {

// The two files of one run, in a folder of this process that is removed at exit.
struct Scratch {
  std::string folder;
  Scratch() {
    char name[] = "/tmp/zolf-fuzz-zip-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    folder = name;
  }
  ~Scratch() {
    std::remove((folder + "/in.zip").c_str());
    std::remove((folder + "/out.zip").c_str());
    rmdir(folder.c_str());
  }
};

void ReadAll(const std::shared_ptr<pkg::IPkgFSFile>& file, const pkg::zip::Directory& directory) {
  for (const pkg::zip::CentralHeader& entry : directory.entries) {
    try {
      pkg::zip::ReadEntry(file, entry, [](const uint8_t*, size_t) {});
    } catch (const pkg::PackageException&) {
    }
  }
}

}  // namespace

void Run(ByteSpan input) {
  static const Scratch scratch;
  const std::string in = scratch.folder + "/in.zip";
  const std::string out = scratch.folder + "/out.zip";
  {
    std::FILE* file = std::fopen(in.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(input.data(), 1, input.size(), file);
    std::fclose(file);
  }
  try {
    auto file = pkg::OpenDiskFile(in, pkg::kModeRead);
    if (!pkg::zip::IsPackage(*file)) return;
    const pkg::zip::Directory directory = pkg::zip::ReadDirectory(*file);
    ReadAll(file, directory);
    {
      pkg::zip::ArchiveWriter writer(pkg::OpenDiskFile(out, pkg::kModeWrite | pkg::kModeTruncate));
      for (const pkg::zip::CentralHeader& entry : directory.entries) writer.Copy(*file, entry);
      writer.Commit(directory.comment);
    }
    auto copy = pkg::OpenDiskFile(out, pkg::kModeRead);
    ReadAll(copy, pkg::zip::ReadDirectory(*copy));
  } catch (const pkg::PackageException&) {
  }
}

}  // namespace zolf::fuzz
