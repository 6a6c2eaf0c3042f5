/*
 * Keeps a thread's default, secondary and temporary file systems, the table of registered ones by
 * name, and the way to its open files. Host-facing entry points reach that state through
 * FileStatics under Guard. A lookup by name tries the registered table, then the default, then a
 * loader that may register the file system. Unregistering also undoes what hangs on a file system:
 * the paths of open files, its interface and the temporary folder.
 */
#include "io/files/statics.h"

#include "io/file_systems/disk.h"
#include "io/files/descriptor.h"
#include "io/files/file_entries.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

KSAtom NameOf(KSFileSys fs) { return fs ? CallSlotOr(0, fs, &KSFileSysRec::getFileSysName) : 0; }

}  // namespace

KSFileStatics::KSFileStatics() : default_fs(DiskFileSys()), secondary_fs(default_fs) {
  registered.emplace(NameOf(default_fs), default_fs);
}

KSFileStatics::~KSFileStatics() {
  Try([&] {
    // The test accepts any file, so the loop runs until the list is empty and relies on Abandon to
    // take its file off it.
    while (const Ref<FileNumDesc> file = FindOpenFile([](FileNumDesc&) { return true; })) {
      file->Abandon();
    }
  });
  // A Try of its own, so that a raise above does not leave the temporary folder unreleased.
  Try([&] { SetTempFolder(nullptr, nullptr); });
}

Ref<KSFileSysInterface> KSFileStatics::InterfaceOf(KSFileSys fs) {
  if (!fs) fs = default_fs;
  Require(fs, kErrFileNone);
  Ref<KSFileSysInterface>& interface = interfaces[fs];
  if (!interface) interface = MakeRef<KSFileSysInterface>(fs);
  return interface;
}

// The test may call a host's file system, so it runs outside the lock.
Ref<FileNumDesc> KSFileStatics::FindOpenFile(FunctionRef<bool(FileNumDesc&)> test) {
  for (size_t index = 0;; ++index) {
    Ref<FileNumDesc> file;
    {
      // The lock covers just the lookup; the counted reference keeps the file alive while the test
      // runs.
      const std::lock_guard hold(open_files->lock);
      if (index >= open_files->files.size()) return nullptr;
      file = Ref(open_files->files[index]);
    }
    if (test(*file)) return file;
  }
}

void KSFileStatics::SetTempFolder(KSFileSys fs, KSPathName folder) {
  // Copied before the old folder is released, so a raise here keeps the old one, and the present
  // folder may itself be passed in.
  const KSPathName copy = folder ? KSFileSysCopyPathName(fs, folder) : nullptr;
  const KSFileSys old_fs = std::exchange(temp_folder_fs, fs);
  KSFileSysReleasePathName(old_fs, std::exchange(temp_folder, copy));
}

KSFileStatics& FileStatics() {
  Require(KSThreadDataExists(), kErrFileNone);
  return ThreadSlot<KSFileStatics>();
}

KSBool KSFileSysIsKnown(KSFileSys fs) {
  const KSFileStatics& statics = FileStatics();
  for (const auto& entry : statics.registered) {
    if (entry.second == fs) return true;
  }
  return fs && fs == statics.default_fs;
}

KSBool KSFileSysMarkName(KSAtom name) {
  KSFileStatics& statics = FileStatics();
  const bool known = statics.registered.contains(name) || statics.loadable.contains(name);
  return known && statics.marked_names.insert(name).second;
}

KSBool KSFileSysIsNameMarked(KSAtom name) { return FileStatics().marked_names.contains(name); }

// Outside 2 to 14 the answer is 0; inside it is -1, save for 6. So 1 and 15 give 0, 6 gives 1 and
// 7 gives -1.
int64_t KSFileSysValueClass(int32_t value) {
  constexpr int32_t kLowest = 2;
  constexpr int32_t kHighest = 14;
  constexpr int32_t kDistinguished = 6;
  if (value < kLowest || value > kHighest) return 0;
  return value == kDistinguished ? 1 : -1;
}

void KSFileAddLoadableFileSys(KSAtom name, void (*load)(void*), void* client_data) {
  Require(load);
  FileStatics().loadable[name] = {load, client_data};
}

}  // namespace zolf

using namespace zolf;

KSBool KSFileSysIsInNameSet(KSFileSys fs) {
  return Guard([&] {
    const KSAtom name = KSFileSysGetFileSysName(fs);
    return name == atoms::CSP || name == atoms::MarrowfenFS || KSFileSysIsNameMarked(name);
  });
}

KSFileSys KSGetDefaultFileSys() {
  return Guard([&] { return FileStatics().default_fs; });
}

void KSSetDefaultFileSys(KSFileSys fs) {
  Guard([&] {
    Require(fs);
    FileStatics().default_fs = fs;
  });
}

KSFileSys KSGetSecondaryFileSys() {
  return Guard([&] { return FileStatics().secondary_fs; });
}

void KSSetSecondaryFileSys(KSFileSys fs) {
  Guard([&] { FileStatics().secondary_fs = fs; });
}

KSBool KSFileSysIsDefault(KSFileSys fs) {
  return !fs || fs == KSGetDefaultFileSys() || fs == KSGetSecondaryFileSys();
}

KSFileSys KSGetTempFileSys() {
  return Guard([&] { return OrDefault(FileStatics().temp_fs); });
}

void KSSetTempFileSys(KSFileSys fs) {
  Guard([&] { FileStatics().temp_fs = fs; });
}

KSBool KSFileRegisterFileSys(KSExtension, KSFileSys fs) {
  return Guard([&] {
    const KSAtom name = NameOf(fs);
    return name != 0 && FileStatics().registered.emplace(name, fs).second;
  });
}

KSBool KSFileUnregisterFileSys(KSExtension, KSFileSys fs) {
  return Guard([&] {
    KSFileStatics& statics = FileStatics();
    if (statics.registered.erase(NameOf(fs)) == 0) return false;
    // The test serves as a visitor: answering false each time takes the search through the whole
    // list.
    statics.FindOpenFile([&](FileNumDesc& file) {
      if (file.interface().Is(fs)) file.ReleasePath();
      return false;
    });
    // Taken out of the map first, so that a later InterfaceOf makes a new object instead of
    // finding the revoked one.
    if (const auto entry = statics.interfaces.extract(fs)) entry.mapped()->Revoke();
    if (statics.temp_folder_fs == fs) statics.SetTempFolder(nullptr, nullptr);
    return true;
  });
}

KSFileSys KSFileGetFileSysByName(KSAtom name) {
  return Guard([&]() -> KSFileSys {
    KSFileStatics& statics = FileStatics();
    if (name == 0) return nullptr;
    if (!statics.registered.contains(name)) {
      if (name == NameOf(statics.default_fs)) return statics.default_fs;
      const auto loadable = statics.loadable.find(name);
      if (loadable != statics.loadable.end()) loadable->second.load(loadable->second.client_data);
    }
    // Looked up afresh because the loader may have registered the name; if it did not, the answer
    // is null.
    const auto found = statics.registered.find(name);
    return found != statics.registered.end() ? found->second : nullptr;
  });
}
