// A file-system item's properties as a cabinet, and named operations on items.

#include <algorithm>
#include <cstring>

#include "io/files/file_sys_slots.h"
#include "values/cabinet/cab_ptr.h"
#include "values/time/pdf_date.h"
#include "zolf/cabinet_io.h"

namespace zolf {
namespace {

using Props = KSFileSysItemPropsRec;

constexpr KSErrorCode kNoSuchOperation = 9;  // kErrMethodUnavailable's number alone
// The one error of KSFileSysGetItemProps that KSFileSysGetItemPropsAsCab lets through, so that a
// missing item still gives a filled cabinet.
constexpr KSErrorCode kItemIsMissing = 17;

// Both conversions ask this before they read a record. Null, a size of zero and a size larger than
// our own record are refused; a smaller size passes, and CopyFields then stays within it.
bool HasUsableSize(const Props* props) {
  return props && props->size > 0 && props->size <= sizeof(Props);
}

// A host's record may be shorter than ours.
void CopyFields(const Props& from, Props& to, size_t size) {
  // Copying starts at isThere in both directions, so whatever precedes it in the target record is
  // left alone.
  constexpr size_t kFirst = offsetof(Props, isThere);
  // A record that ends before its first field has nothing to copy. Without this check the unsigned
  // subtraction below would wrap to a huge length.
  if (size <= kFirst) return;
  std::memcpy(reinterpret_cast<char*>(&to) + kFirst, reinterpret_cast<const char*>(&from) + kFirst,
              size - kFirst);
}

// A date is known only once it has been read: one of another type, or one that does not parse,
// is refused and leaves the record's flag as it was.
bool ReadDate(KSCab cab, const char* key, KSBool& known, KSTimeRec& date) {
  if (!KSCabKnown(cab, key)) {
    // A missing entry is a valid answer: the date becomes unknown and the read succeeds.
    known = false;
    return true;
  }
  if (KSCabGetType(cab, key) != kKSCabValueString ||
      !PDDateStringToTimeRec(KSCabGetString(cab, key), &date)) {
    return false;
  }
  known = true;
  return true;
}

// A missing key gives the default, not the value that the record held before. A refused date ends
// the reading, so the fields from fileSize on then keep what they came in with.
KSErrorCode ReadProps(KSCab cab, Props& props) {
  props.isThere = KSCabGetBool(cab, "isThere", false);
  // Without an entry the type is -1, which is stored as 65535; WriteProps casts it back to a
  // signed number and writes -1 again.
  props.type = static_cast<uint16_t>(KSCabGetInt(cab, "type", -1));
  props.isHidden = KSCabGetBool(cab, "isHidden", false);
  props.isReadOnly = KSCabGetBool(cab, "isReadOnly", false);
  if (!ReadDate(cab, "creationDate", props.creationDateKnown, props.creationDate) ||
      !ReadDate(cab, "modDate", props.modDateKnown, props.modDate)) {
    return kErrBadParameter;
  }
  props.fileSize = KSCabGetUns(cab, "fileSize", 0);
  props.fileSizeHigh = KSCabGetUns(cab, "fileSizeHigh", 0);
  props.folderSize = KSCabGetInt(cab, "folderSize", 0);
  props.creatorCode = KSCabGetUns(cab, "creatorCode", 0);
  props.typeCode = KSCabGetUns(cab, "typeCode", 0);
  return kNoError;
}

void WriteProps(const Props& props, KSCab cab) {
  KSCabPutBool(cab, "isThere", props.isThere);
  KSCabPutInt(cab, "type", static_cast<int16_t>(props.type));
  KSCabPutBool(cab, "isHidden", props.isHidden);
  KSCabPutBool(cab, "isReadOnly", props.isReadOnly);
  // An unknown date gets no entry at all, which is what ReadDate takes as unknown when the cabinet
  // is read back.
  if (props.creationDateKnown)
    CabPutString(cab, "creationDate", PDTimeRecToDateString(props.creationDate));
  if (props.modDateKnown) CabPutString(cab, "modDate", PDTimeRecToDateString(props.modDate));
  KSCabPutUns(cab, "fileSize", props.fileSize);
  KSCabPutUns(cab, "fileSizeHigh", props.fileSizeHigh);
  KSCabPutInt(cab, "folderSize", props.folderSize);
  KSCabPutUns(cab, "creatorCode", props.creatorCode);
  KSCabPutUns(cab, "typeCode", props.typeCode);
}

}  // namespace
}  // namespace zolf

using namespace zolf;

KSErrorCode KSFileSysConvertCabToItemProps(KSFileSysItemProps props, KSCab cab) {
  return Guard([&]() -> KSErrorCode {
    if (!HasUsableSize(props)) return kErrBadParameter;
    Props whole = {};
    // The host's values come in first, so that what ReadProps does not reach, or refuses, goes
    // back to the host as it was.
    CopyFields(*props, whole, props->size);
    const KSErrorCode error = ReadProps(cab, whole);
    // This happens on failure too. After a bad modDate the host sees the new isThere, type and
    // creation date, but its old fileSize.
    CopyFields(whole, *props, props->size);
    return error;
  });
}

KSErrorCode KSFileSysConvertItemPropsToCab(KSCab cab, const KSFileSysItemPropsRec* props) {
  return Guard([&]() -> KSErrorCode {
    if (!HasUsableSize(props)) return kErrBadParameter;
    Props whole = {};
    CopyFields(*props, whole, props->size);
    // Only an empty cabinet is written directly; one with entries goes through the two munges
    // below.
    if (KSCabNumEntries(cab) == 0) {
      WriteProps(whole, cab);
      return kNoError;
    }
    return Try([&] {
      const CabPtr all(KSCabNew());
      WriteProps(whole, all.get());
      // The full set is built apart and munged into the caller's cabinet, first to remove unknown
      // keys and then to replace values.
      KSCabMunge(cab, all.get(), kKSMungeRemoveUnknown);
      KSCabMunge(cab, all.get(), kKSMungeReplace);
    });
  });
}

KSErrorCode KSFileSysGetItemPropsAsCab(KSFileSys fs, KSPathName path, KSCab cab) {
  return Guard([&] {
    // A file system with its own slot answers alone; the record is used only without one.
    if (const auto own = FindSlot(fs, &KSFileSysRec::getItemPropsAsCab)) return own(path, cab);
    // The size must be set, because the conversion below refuses a record whose size is zero.
    Props props = {.size = sizeof props};
    const KSErrorCode error = KSFileSysGetItemProps(fs, path, &props);
    if (error != kNoError && error != kItemIsMissing) return error;
    return KSFileSysConvertItemPropsToCab(cab, &props);
  });
}

KSErrorCode KSFileSysCanPerformOpOnItem(KSFileSys fs, KSPathName path, const char* operation) {
  return Guard([&] {
    return CallSlotOr(kNoSuchOperation, fs, &KSFileSysRec::canPerformOpOnItem, path, operation);
  });
}

KSErrorCode KSFileSysPerformOpOnItem(KSFileSys fs, KSPathName path, const char* operation,
                                     KSCab parameters) {
  return Guard([&] {
    return CallSlotOr(kNoSuchOperation, fs, &KSFileSysRec::performOpOnItem, path, operation,
                      parameters);
  });
}
