// Reads a navigator package: its description, locale and string tables, fields and resources.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/error.h"
#include "support/target.h"
#include "zip/navigator.h"
#include "zolf/atom.h"
#include "zolf/file_sys.h"

namespace zolf::fuzz {
namespace {

// The package of one run, in a folder of this process that is removed at exit.
struct Scratch {
  std::string folder;
  Scratch() {
    char name[] = "/tmp/zolf-fuzz-nav-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    folder = name;
  }
  ~Scratch() {
    std::remove((folder + "/in.nav").c_str());
    rmdir(folder.c_str());
  }
};

}  // namespace

void Run(ByteSpan input) {
  static const Scratch scratch;
  const std::string path = scratch.folder + "/in.nav";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(input.data(), 1, input.size(), file);
    std::fclose(file);
  }
  const KSFileSys disk = KSGetDefaultFileSys();
  KSPathName where =
      KSFileSysCreatePathName(disk, KSAtomFromString("Cstring"), path.c_str(), nullptr);
  const ScopeExit release([&] { KSFileSysReleasePathName(disk, where); });
  pkg::NavDocOpenParams params;
  params.locale = "de_AT";
  params.host = {9, 0, 0, 0};
  const std::unique_ptr<pkg::NavDoc> doc = pkg::NavDoc::Create(disk, where, params);
  doc->Fields();
  doc->Resources();
}

}  // namespace zolf::fuzz
