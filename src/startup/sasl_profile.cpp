#include "startup/sasl_profile.h"

#include <cstdlib>
#include <mutex>

#include "io/files/file.h"
#include "io/files/path_name.h"
#include "platform/file.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/setup.h"
#include "values/c_strings.h"
#include "values/encoding/icu.h"
#include "values/numbers/checked.h"
#include "values/numbers/print.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"

namespace zolf::startup {
namespace {

constexpr char kProfileName[] = "SaslPrepProfile_norm_bidi";
constexpr char kProfileFile[] = "SaslPrepProfile_norm_bidi.spp";

struct WrittenProfile {
  std::mutex lock;
  String file;         // recorded before it is written, and kept when writing fails
  String folder;       // ends in a separator
  uint32_t owner = 0;  // a forked child writes a profile of its own and leaves this one alone
};

// Never destroyed: a host may shut the library down from a static destructor of its own.
WrittenProfile& Profile() {
  static WrittenProfile& profile = *new WrittenProfile;
  return profile;
}

void RemoveProfile() {
  WrittenProfile& profile = Profile();
  const std::lock_guard hold(profile.lock);
  if (profile.file.empty()) return;
  if (profile.owner == platform::CurrentProcessId()) {
    platform::RemoveFile(profile.file.c_str());
    platform::RemoveFolder(profile.folder.c_str());
  }
  profile.file.clear();
  profile.folder.clear();
}

String PlatformText(const PathName& path) {
  const Block<char> text{KSFileSysDisplayStringFromPath(path.GetFileSys(), path.GetKSPathName())};
  Require(text.get() != nullptr, kErrFileGeneral);
  return String(text.get());
}

// With the default file system, in the folder that holds its temporary files.
void Write(WrittenProfile& profile, std::string_view bytes) {
  const PathName temporary = PathName::Temporary(nullptr);
  Require(static_cast<bool>(temporary), kErrCannotCreateTempFile);
  const PathName parent = temporary.GetParent();
  Require(static_cast<bool>(parent), kErrCannotCreateTempFile);
  const String name = PrintToString("saslPrep_%u", platform::CurrentProcessId());
  const PathName folder =
      PathName::Create(nullptr, atoms::FolderPathName, parent.GetKSPathName(), name.c_str());
  Require(static_cast<bool>(folder), kErrNoMemory);
  // One left by an earlier start of this process serves as well.
  static_cast<void>(KSFileSysCreateFolder(nullptr, folder.GetKSPathName(), false));
  const PathName file =
      PathName::Create(nullptr, atoms::FolderPathName, folder.GetKSPathName(), kProfileFile);
  Require(static_cast<bool>(file), kErrNoMemory);

  profile.file = PlatformText(file);
  profile.folder = PlatformText(folder) + '/';
  profile.owner = platform::CurrentProcessId();
  AtLastShutdown(RemoveProfile);
  // A host that exits without shutting the library down leaves no profile behind either.
  static const bool at_exit = std::atexit(RemoveProfile) == 0;
  static_cast<void>(at_exit);

  File written(file, kKSFileWrite | kKSFileCreate);
  const int32_t size = CheckedCast<int32_t>(bytes.size());
  if (KSFileWrite(written.get(), bytes.data(), size) != size) Raise(kErrFileWrite);
  RaiseIfError(written.Close());
}

}  // namespace

std::optional<SaslPrepProfilePlace> SaslPrepProfile() {
  WrittenProfile& profile = Profile();
  const std::lock_guard hold(profile.lock);
  if (profile.file.empty() || profile.owner != platform::CurrentProcessId()) {
    const std::optional<String> bytes = icu_calls::SaslPrepProfileFile();
    if (!bytes) return std::nullopt;
    Write(profile, *bytes);
  }
  return SaslPrepProfilePlace{profile.folder, kProfileName};
}

}  // namespace zolf::startup
