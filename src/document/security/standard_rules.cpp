#include "document/security/standard_rules.h"

#include "zolf/security.h"

namespace zolf {
namespace {

enum Operation {
  kAll = kPDPermOpAll,
  kCreate,
  kDelete,
  kModify,
  kCopy,
  kAccessible,
  kSelect,
  kOpen,
  kSecure,
  kPrintHigh,
  kPrintLow,
  kFillIn,
  kRotate,
  kCrop,
  kAnnotOp15,
  kInsert,
  kReplace,
  kReorder,
  kSave,
  kImport,
  kExport,
  kAny,
  kFormOp24 = 24,
  kSpawn,
  kOp26,
  kAnnotOp27,
  kFormOp28,
  kDocOp29,
  kDocOp30,
  kDocOp31
};

constexpr uint64_t kEditing = OperationSet(kAll, kCreate, kDelete, kModify);
constexpr uint64_t kReading = OperationSet(kExport, kAny);
constexpr uint64_t kOfAnnots =
    kEditing | kReading | OperationSet(kCopy, kAnnotOp15, kImport, kOp26, kAnnotOp27);

constexpr uint64_t kValid[kLastPermObject + 1] = {
    0,
    kReading | OperationSet(kAll, kModify, kCopy, kAccessible, kSelect, kOpen, kSecure, kPrintHigh,
                            kPrintLow, kSave, kImport, kDocOp29, kDocOp30, kDocOp31),
    kEditing | kReading | OperationSet(kCopy, kRotate, kCrop, kInsert, kReplace, kReorder),
    kEditing | kReading | OperationSet(kImport),
    kEditing | kReading,
    kReading | OperationSet(kAll, kCreate, kDelete),
    kOfAnnots,
    kEditing | kReading | OperationSet(kFillIn, kImport, kFormOp24, kSpawn, kOp26, kFormOp28),
    kEditing | OperationSet(kFillIn, kAny),
    kEditing | kReading | OperationSet(kSecure, kReplace, kImport),
    kOfAnnots,
};

struct Rights {
  Rights(uint32_t bits, int32_t revision)
      : open(bits & kPDPermOpen),
        owner(bits & kPDPermSecure),
        print(bits & kPDPermPrint),
        edit(bits & kPDPermEdit),
        copy(bits & kPDPermCopy),
        annotate(bits & kPDPermEditNotes),
        is_old(revision < 3),
        fill_in(!is_old && (bits & kStdPermFillIn)),
        accessible(!is_old && (bits & kStdPermAccessible)),
        assemble(!is_old && (bits & kStdPermAssemble)),
        print_well(is_old || (bits & kStdPermHighQualityPrint)) {}

  bool open, owner, print, edit, copy, annotate;
  bool is_old;  // revision 2 has none of the finer rights that follow
  bool fill_in, accessible, assemble, print_well;
};

template <class... Operations>
constexpr uint64_t If(bool granted, Operations... operations) {
  return granted ? OperationSet(operations...) : 0;
}

uint64_t OnDocument(const Rights& may) {
  return If(may.owner, kAll, kSecure) | If(may.edit, kModify, kImport) |
         If(may.copy, kCopy, kExport) | If(may.copy || may.accessible, kAccessible) |
         If(may.open, kOpen) | If(may.print && may.print_well, kPrintHigh) |
         If(may.print, kPrintLow) |
         If(may.owner || may.edit || may.annotate || may.fill_in || may.assemble, kSave) |
         If(may.print || may.edit || may.copy, kAny) | OperationSet(kDocOp29, kDocOp30, kDocOp31);
}

uint64_t OnObject(PDPermObject object, const Rights& may) {
  const bool arrange = may.edit || may.assemble;
  const bool design_forms = may.edit && may.annotate;
  const bool fill_forms = may.edit || may.annotate || may.fill_in;
  const uint64_t on_annots =
      If(may.annotate, kAll, kCreate, kDelete, kModify, kCopy, kAnnotOp15, kImport) |
      If(may.annotate || may.copy, kExport, kAny);
  switch (object) {
    case kPDPermObjDoc:
      return OnDocument(may);
    case kPDPermObjPage:
      return If(may.owner, kAll, kExport) |
             If(may.edit, kCreate, kModify, kCopy, kCrop, kReplace, kReorder) |
             If(arrange, kDelete, kRotate, kInsert) | If(may.owner || arrange, kAny);
    case kPDPermObjLink:
      return If(may.edit, kAll, kCreate, kDelete, kModify, kImport) |
             If(may.edit || may.copy, kExport, kAny);
    case kPDPermObjBookmark:
    case kPDPermObjThumbnail:
      return arrange ? kValid[object] : 0;
    case kPDPermObjAnnot:
      return on_annots | OperationSet(kOp26, kAnnotOp27);
    case kPDPermObjForm:
      return (design_forms ? kEditing : 0) | If(fill_forms, kFillIn, kImport) |
             If(may.copy || design_forms, kExport) |
             If(may.edit || may.fill_in || (may.is_old && may.annotate), kSpawn) |
             OperationSet(kAny, kFormOp24, kOp26, kFormOp28);
    case kPDPermObjSignature:
      return (design_forms ? kEditing : 0) | If(fill_forms, kFillIn, kAny);
    case kPDPermObjEmbeddedFile:
      return If((may.edit || may.annotate) && may.copy, kAll) |
             If(may.edit || may.annotate, kCreate, kDelete, kImport) |
             If(fill_forms, kModify, kReplace) | If(may.copy, kExport) |
             If(fill_forms || may.copy, kAny);
    case kLastPermObject:
      return on_annots;
    default:
      return 0;
  }
}

}  // namespace

uint64_t ValidOperations(PDPermObject object) {
  return object <= kLastPermObject ? kValid[object] : 0;
}

uint64_t AnsweredOperations(PDPermObject object) {
  const uint64_t valid = ValidOperations(object);
  if (object <= kPDPermObjLink) return valid;
  if (object == kPDPermObjEmbeddedFile) return valid | OperationSet(kOpen);
  return (valid | OperationSet(kSelect)) & ~If(object == kLastPermObject, kOp26, kAnnotOp27);
}

uint64_t AllowedOperations(PDPermObject object, uint32_t rights, int32_t revision) {
  return OnObject(object, Rights(rights, revision)) | OperationSet(kSelect);
}

}  // namespace zolf
