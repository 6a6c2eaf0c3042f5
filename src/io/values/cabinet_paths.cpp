// Path names as cabinet values: a nested cabinet with the live path name, and what is needed to
// make it again after the cabinet was stored as text.

#include "io/files/file_entries.h"
#include "io/files/file_sys_slots.h"
#include "io/files/path_name.h"
#include "values/cabinet/cab_ptr.h"
#include "values/text/text_ptr.h"
#include "zolf/cabinet_io.h"

namespace zolf {
namespace {

constexpr char kBundleKey[] = "Bundle";
constexpr char kBundleType[] = "PathNameBundle";

// Lets a cabinet hold a live path name through a raw pointer; DestroyBundle is the matching way to
// free it.
struct Bundle : KSAlloc {
  explicit Bundle(PathName name) : path(std::move(name)) {}
  PathName path;
};

void DestroyBundle(void* pointer) {
  // Takes ownership first, so the bundle is deleted on return, after the path has been abandoned
  // if need be.
  const std::unique_ptr<Bundle> bundle(static_cast<Bundle*>(pointer));
  // The host may have taken down a file system that it unregistered.
  if (!KSFileSysIsKnown(bundle->path.GetFileSys())) bundle->path.Abandon();
}

void PutBundle(KSCab cab, const PathName& path) {
  auto bundle = std::make_unique<Bundle>(path);
  KSCabPutPointerRaw(cab, kBundleKey, kBundleType, bundle.get(), DestroyBundle);
  // Let go only once the cabinet has the pointer; if storing it raises, the unique_ptr still frees
  // the bundle.
  static_cast<void>(bundle.release());
}

PathName Rebuild(KSCab cab) {
  const KSAtom name = KSCabGetAtom(cab, "FS", KSAtomNull);
  if (name == KSAtomNull) return {};
  const KSFileSys fs = OrDefault(KSFileGetFileSysByName(name));
  // OrDefault may yield a file system other than the one named, and the stored path must not be
  // parsed by that one, so the names are compared. An empty PathName tells the caller that nothing
  // could be made.
  if (KSFileSysGetFileSysName(fs) != name) return {};
  if (const KSText text = KSCabGetText(cab, "DIText"))
    return PathName::Adopt(fs, KSFileSysPathFromDIPathEx(fs, text, nullptr));
  const char* string = KSCabGetString(cab, "DI");
  return string ? PathName::Adopt(fs, KSFileSysPathFromDIPath(fs, string, nullptr)) : PathName();
}

PathName FindPath(KSCab cab) {
  const auto* bundle = static_cast<Bundle*>(KSCabGetPointerRaw(cab, kBundleKey, kBundleType));
  if (bundle && KSFileSysIsKnown(bundle->path.GetFileSys())) return bundle->path;
  const PathName path = Rebuild(cab);
  // Storing the rebuilt path only spares the next lookup the work; the path is returned whatever
  // becomes of it.
  if (path) Try([&] { PutBundle(cab, path); });
  return path;
}

}  // namespace
}  // namespace zolf

using namespace zolf;

void KSCabPutPathName(KSCab cab, const char* key, KSFileSys fs, KSPathName path) {
  Guard([&] {
    if (!path) return KSCabPutCab(cab, key, nullptr);
    const PathName adopted = PathName::Adopt(fs, path);
    CabPtr value(KSCabNew());
    // The bundle serves lookups in the live cabinet. The text form has no tag for pointers, so
    // after writing and reading back only FS, DI and DIText remain for Rebuild.
    PutBundle(value.get(), adopted);
    KSCabPutAtom(value.get(), "FS", KSFileSysGetFileSysName(fs));
    if (const Block<char> string{KSFileSysDIPathFromPath(fs, path, nullptr)})
      CabPutString(value.get(), "DI", string.get());
    const TextPtr text(KSTextNew());
    adopted.GetDIPathAsText({}, text.get());
    CabPutTextCopy(value.get(), "DIText", text.get());
    CabPutCab(cab, key, std::move(value));
  });
}

void KSCabGetPathNameCopy(KSCab cab, const char* key, KSFileSys* fs, KSPathName* path) {
  Guard([&] {
    // Both results are set to null before the lookup, so an entry that yields no path leaves them
    // null.
    Require(fs && path);
    *fs = nullptr;
    *path = nullptr;
    if (const PathName found = FindPath(KSCabGetCab(cab, key))) {
      *path = KSFileSysCopyPathName(found.GetFileSys(), found.GetKSPathName());
      *fs = found.GetFileSys();
    }
  });
}

void KSCabDetachPathName(KSCab cab, const char* key, KSFileSys* fs, KSPathName* path) {
  Guard([&] {
    // The copy has to be taken before the entry goes, since the removal may free the cabinet that
    // holds the path.
    KSCabGetPathNameCopy(cab, key, fs, path);
    KSCabRemove(cab, key);
  });
}
