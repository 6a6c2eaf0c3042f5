// The operations on files and folders by name, each a thin call of the file system's slots.

#include <cstddef>
#include <cstring>

#include "io/files/file_entries.h"
#include "io/files/file_sys_slots.h"

using namespace zolf;

namespace {

using Rec = KSFileSysRec;

// Clears the record for a file system to fill. False if its size is unusable.
bool Prepare(KSFileSysItemProps props) {
  // The caller's size is kept aside because the clearing wipes it. It bounds the clearing too: of
  // the 80 bytes, a record with size 56 has only those before fileSize cleared, while 0 and 81 are
  // refused.
  const size_t size = props->size;
  if (size < 1 || size > sizeof *props) return false;
  std::memset(props, 0, size);
  props->size = size;
  // Zero is not relied on to mean an unknown type, and a record too short to reach the member is
  // left alone.
  if (size > offsetof(KSFileSysItemPropsRec, type)) props->type = kKSFileSysUnknown;
  return true;
}

// A listing may be asked for without props, but props of an unusable size raise. The item is
// nulled first, so that a missing slot leaves no stale path name with the caller.
void PrepareListing(KSFileSysItemProps props, KSPathName* item) {
  Require(!props || Prepare(props));
  if (item) *item = nullptr;
}

// Recurses through KSFileSysCreateFolder and CreateMissingParent until it meets a folder that
// exists. With only a there, a request for a/b/c finds b missing, creates b, and then c. A parent
// that is there but is no folder gives kErrFileNotFound.
KSErrorCode CreateParentFolder(KSFileSys fs, KSPathName parent) {
  KSFileSysItemPropsRec props = {.size = sizeof props};
  if (const KSErrorCode code = KSFileSysGetItemProps(fs, parent, &props)) return code;
  if (!props.isThere) return KSFileSysCreateFolder(fs, parent, true);
  return props.type == kKSFileSysFolder ? kNoError : kErrFileNotFound;
}

KSErrorCode CreateMissingParent(KSFileSys fs, KSPathName path) {
  const KSPathName parent = KSFileSysAcquireParent(fs, path);
  // A path without a parent ends the recursion.
  if (!parent) return kNoError;
  KSErrorCode code = kNoError;
  // What is raised here is held back until the parent has been released.
  const KSErrorCode raised = Try([&] { code = CreateParentFolder(fs, parent); });
  // A file system that hands out a parent it cannot release is told so.
  KSFileSysReleasePathName(fs, parent);
  RaiseIfError(raised);
  return code;
}

}  // namespace

KSBool KSFileSysQuerySlot210(KSFileSys fs, KSPathName path) {
  return Guard([&] { return RequireSlot(fs, &Rec::slot210)(path); });
}

KSErrorCode KSFileSysGetItemProps(KSFileSys fs, KSPathName path, KSFileSysItemProps props) {
  // The record is cleared before the slot is looked up, so it holds no old values even when
  // kErrMethodUnavailable is returned.
  if (!props || !Prepare(props)) return kErrBadParameter;
  return Guard(
      [&] { return CallSlotOr(kErrMethodUnavailable, fs, &Rec::getItemProps, path, props); });
}

KSFolderIterator KSFileSysFirstFolderItem(KSFileSys fs, KSPathName folder, KSFileSysItemProps props,
                                          KSPathName* item) {
  return Guard([&] {
    PrepareListing(props, item);
    // Null stands for a missing slot as well as for a listing that gave no iterator.
    return CallSlotOr(nullptr, fs, &Rec::firstFolderItem, folder, props, item);
  });
}

KSBool KSFileSysNextFolderItem(KSFileSys fs, KSFolderIterator iterator, KSFileSysItemProps props,
                               KSPathName* item) {
  return Guard([&] {
    PrepareListing(props, item);
    return CallSlotOr(false, fs, &Rec::nextFolderItem, iterator, props, item);
  });
}

void KSFileSysDestroyFolderIterator(KSFileSys fs, KSFolderIterator iterator) {
  Guard([&] {
    if (const auto destroy = FindSlot(fs, &Rec::destroyFolderIterator)) destroy(iterator);
  });
}

KSErrorCode KSFileSysCreateFolder(KSFileSys fs, KSPathName path, KSBool recurse) {
  return Guard([&] {
    // Looked up before anything else, so that a file system that cannot create folders is not
    // asked for properties or parents.
    const auto create = FindSlot(fs, &Rec::createFolder);
    if (!create) return kErrMethodUnavailable;
    KSFileSysItemPropsRec props = {.size = sizeof props};
    if (const KSErrorCode code = KSFileSysGetItemProps(fs, path, &props)) return code;
    // An existing folder counts as success. Anything else of that name goes on to the slot, which
    // decides.
    if (props.isThere && props.type == kKSFileSysFolder) return kNoError;
    const KSErrorCode code = recurse ? CreateMissingParent(fs, path) : kNoError;
    // If the parent could not be made, its code is returned and the folder itself is not tried.
    return code != kNoError ? code : create(path);
  });
}

KSErrorCode KSFileSysRemoveFolder(KSFileSys fs, KSPathName path) {
  return Guard([&] { return CallSlotOr(kErrMethodUnavailable, fs, &Rec::removeFolder, path); });
}

KSErrorCode KSFileSysRemove(KSFileSys fs, KSPathName path) {
  return Guard([&] { return RequireSlot(fs, &Rec::remove)(path); });
}

KSErrorCode KSFileSysFlushVolume(KSFileSys fs, KSPathName path) {
  // Without the slot this reports success, unlike the removal of a folder.
  return Guard([&] { return CallSlotOr(kNoError, fs, &Rec::flushVolume, path); });
}

uint32_t KSFileSysGetStorageFreeSpace(KSFileSys fs, KSPathName path) {
  return Guard([&] { return RequireSlot(fs, &Rec::getStorageFreeSpace)(path); });
}

uint64_t KSFileSysGetStorageFreeSpace64(KSFileSys fs, KSPathName path) {
  return Guard([&]() -> uint64_t {
    const auto wide = FindSlot(fs, &Rec::getStorageFreeSpace64);
    // The 32-bit result is widened; if that slot is missing too, the call inside raises.
    return wide ? wide(path) : KSFileSysGetStorageFreeSpace(fs, path);
  });
}

void KSFileSysGetTypeAndCreator(KSFileSys fs, KSPathName path, uint32_t* type, uint32_t* creator) {
  // Zeroed before the look-up, so a file system without the slot reports 0 for both.
  if (type) *type = 0;
  if (creator) *creator = 0;
  Guard([&] {
    if (const auto get = FindSlot(fs, &Rec::getTypeAndCreator)) get(path, type, creator);
  });
}

void KSFileSysSetTypeAndCreator(KSFileSys fs, KSPathName path, uint32_t type, uint32_t creator) {
  Guard([&] {
    if (const auto set = FindSlot(fs, &Rec::setTypeAndCreator)) set(path, type, creator);
  });
}
