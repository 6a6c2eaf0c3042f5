// Names for temporary files, and the private folder for those that have no sibling.

#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <random>

#include "io/file_systems/disk.h"
#include "io/file_systems/path_strings.h"
#include "runtime/error.h"
#include "runtime/setup.h"

namespace zolf {
namespace {

constexpr std::string_view kPrefix = "T7M";
constexpr int kTries = 1024;

struct PrivateFolder {
  std::mutex lock;
  std::string path;
  uint32_t owner = 0;  // a forked child makes a folder of its own, and leaves this one alone
};

// Never destroyed: a host may shut the library down from a static destructor of its own.
PrivateFolder& TheFolder() {
  static PrivateFolder& folder = *new PrivateFolder;
  return folder;
}

void RemovePrivateFolder() {
  PrivateFolder& folder = TheFolder();
  const std::lock_guard hold(folder.lock);
  const std::string path = std::exchange(folder.path, {});
  platform::FolderReader reader;
  if (folder.owner != platform::CurrentProcessId() || reader.Open(path.c_str()) != 0) return;
  platform::SystemError error = 0;
  while (const char* name = reader.Next(error)) platform::RemoveFile((path + '/' + name).c_str());
  platform::RemoveFolder(path.c_str());
}

String PrivateFolderPath() {
  PrivateFolder& folder = TheFolder();
  AtLastShutdown(RemovePrivateFolder);
  const std::lock_guard hold(folder.lock);
  // A cleaner of old temporary files may have taken it.
  if (folder.owner != platform::CurrentProcessId() || !platform::IsFolder(folder.path.c_str())) {
    folder.path = platform::MakePrivateFolder();
    folder.owner = platform::CurrentProcessId();
    // A host that exits without shutting the library down must not leave its documents' bytes
    // behind either.
    static const bool at_exit = std::atexit(RemovePrivateFolder) == 0;
    (void)at_exit;
  }
  Require(!folder.path.empty(), kErrNoTemporaryName);
  return String(folder.path);
}

String Base36(uint32_t value) {
  std::array<char, 8> digits;
  return String(digits.data(), std::to_chars(digits.begin(), digits.end(), value, 36).ptr);
}

String Suffix() { return '_' + Base36(platform::CurrentProcessId()) + ".tmp"; }

}  // namespace

// The exclusive open keeps the file safe, so the name need only be unlikely to be taken.
String MakeTemporaryName(std::string_view folder) {
  std::random_device random;
  static std::atomic<uint32_t> counter = random();
  const String start = JoinPath(folder.empty() ? PrivateFolderPath() : String(folder), kPrefix);
  for (int tries = 0; tries < kTries; ++tries) {
    const String path = start + Base36(random()) + '_' + Base36(counter++) + Suffix();
    if (!platform::NameExists(path.c_str())) return path;
  }
  Raise(kErrNoTemporaryName);
}

bool IsTemporaryName(std::string_view path) {
  return LastComponent(path).starts_with(kPrefix) && path.ends_with(Suffix());
}

}  // namespace zolf
