/*
 * Builds the three disk file system records, each a table of function pointers filled by the slot
 * files, and turns system error numbers into the library's codes. The default and the alternate
 * record differ in name and address alone, while the narrow one gets other functions in some
 * slots.
 */
#include "io/file_systems/disk.h"

#include <cerrno>

#include "io/file_systems/disk_slots.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

KSFileSysRec MakeRecord(KSAtom (*get_name)(), bool narrow) {
  KSFileSysRec record = {.size = sizeof record, .getFileSysName = get_name};
  disk::FillFileSlots(record, narrow);
  disk::FillPathSlots(record, narrow);
  disk::FillItemSlots(record, narrow);
  return record;
}

KSAtom DefaultName() { return atoms::DOS; }
KSAtom AlternateName() { return atoms::Win; }

}  // namespace

KSFileSys DiskFileSys() {
  // Built on the first call and kept for good, so the address stays the same and can be compared
  // to tell which file system is meant.
  static const KSFileSysRec record = MakeRecord(DefaultName, false);
  return &record;
}

KSFileSys AlternateDiskFileSys() {
  static const KSFileSysRec record = MakeRecord(AlternateName, false);
  return &record;
}

KSFileSys NarrowDiskFileSys() {
  static const KSFileSysRec record = MakeRecord(DefaultName, true);
  return &record;
}

bool IsSymbolicLinkOnDisk(KSFileSys fs, KSPathName path) {
  // The record is checked before the path is touched, because only these three are known here to
  // use strings as path names.
  const bool on_disk =
      fs == DiskFileSys() || fs == AlternateDiskFileSys() || fs == NarrowDiskFileSys();
  return on_disk && disk::IsUsable(path) && platform::IsSymbolicLink(disk::TextOf(path));
}

KSErrorCode ErrorFromSystem(platform::SystemError error) {
  switch (error) {
    case 0:
      return kNoError;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
      return kErrFileNotFound;
    case ENOSPC:
    case EDQUOT:
      // An exhausted quota counts as a full disk, so BlockStore::WriteSlot reports both alike.
      return kErrDiskFull;
    case EFBIG:
    case EOVERFLOW:
      return kErrFileTooBig;
    case EEXIST:
      return kErrFileExists;
    case EROFS:
      return kErrVolumeLocked;
    case EBUSY:
    case ENOTEMPTY:
      return kErrFileBusy;
    case EWOULDBLOCK:
    case ETXTBSY:
      return kErrFileInUse;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kErrFileAccessDenied;
    case EMFILE:
    case ENFILE:
    case ENAMETOOLONG:
      return kErrFileOpenFailed;
    case ENODEV:
    case ENXIO:
    case ESTALE:
      return kErrNoSuchVolume;
    case EMLINK:
      return kErrFolderFull;
    case ETIMEDOUT:
      return kErrFileTimeout;
    case ENOMEM:
      return kErrNoMemory;
    default:
      return kErrFileIO;
  }
}

}  // namespace zolf
