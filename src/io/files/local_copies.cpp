// Asking a file system whose items lie elsewhere for a copy on the local disk.

#include "io/files/file_entries.h"
#include "io/files/file_sys_slots.h"
#include "zolf/cabinet.h"
#include "zolf/file_sys.h"

namespace zolf {
namespace {

// Acquiring reads the path name from this key and releasing puts it back under the same one. File
// systems look the strings up by name, so changing them breaks the exchange.
constexpr char kLocalPathKey[] = "localFileKSPathName";
constexpr char kPathNameType[] = "KSPathName";

// One named operation, with the cabinet that carries its parameters and results.
class ItemOperation {
 public:
  // The cabinet belongs to the operation, which is why copying is deleted: a second owner would
  // destroy it twice.
  explicit ItemOperation(const char* name) : name_(name), values_(KSCabNew()) {}
  ItemOperation(const ItemOperation&) = delete;
  ItemOperation& operator=(const ItemOperation&) = delete;
  ~ItemOperation() { KSCabDestroy(values_); }

  KSCab values() const { return values_; }

  bool Perform(KSFileSys fs, KSPathName path) const {
    constexpr KSErrorCode kMissing = kErrMethodUnavailable;
    // The file system is asked first and performs only what it accepts. A missing slot counts as a
    // refusal, so false does not tell a refusal from a failure.
    return CallSlotOr(kMissing, fs, &KSFileSysRec::canPerformOpOnItem, path, name_) == kNoError &&
           CallSlotOr(kMissing, fs, &KSFileSysRec::performOpOnItem, path, name_, values_) ==
               kNoError;
  }

 private:
  const char* name_;
  KSCab values_;
};

}  // namespace
}  // namespace zolf

using namespace zolf;

KSBool KSFileSysIsDownloadRequired(KSFileSys fs, KSPathName path, KSBool* required) {
  return Guard([&] {
    Require(required);
    *required = true;
    const ItemOperation operation("checkIfDownloadingRequired");
    // The result is already true here, so a caller that ignores the false still expects a
    // download.
    if (!operation.Perform(fs, path)) return false;
    *required = KSCabGetBool(operation.values(), "isDownloadingRequired", true);
    return true;
  });
}

KSPathName KSFileSysAcquireLocalCopy(KSFileSys fs, KSPathName path, KSBool show_progress) {
  return Guard([&]() -> KSPathName {
    // Items of the default file system need no copy, so null here is no failure.
    if (OrDefault(fs) == KSGetDefaultFileSys()) return nullptr;
    const ItemOperation operation("acquireLocalCopyFromPathName");
    KSCabPutBool(operation.values(), "showDownloadProgress", show_progress);
    if (!operation.Perform(fs, path)) return nullptr;
    KSBool was_last = false;
    // Detached, so that the path name outlives the cabinet, which is destroyed on return.
    return static_cast<KSPathName>(
        KSCabDetachPointerRaw(operation.values(), kLocalPathKey, kPathNameType, &was_last));
  });
}

KSBool KSFileSysReleaseLocalCopy(KSFileSys fs, KSPathName path, KSPathName local_path) {
  return Guard([&] {
    const ItemOperation operation("releaseLocalCopyOfPathName");
    KSCabPutPointerRaw(operation.values(), kLocalPathKey, kPathNameType, local_path, nullptr);
    return static_cast<KSBool>(operation.Perform(fs, path));
  });
}
