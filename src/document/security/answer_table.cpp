#include "document/security/answer_table.h"

namespace zolf {
namespace {

constexpr uint64_t kAny = OperationSet(kPDPermOpAny);
// Set only together with the whole row, by a grant of every operation.
constexpr uint64_t kWholeRow = 1;
constexpr PDPermOperation kNeverValid = 23;
constexpr PDPermOperation kFormOp28 = 28;

struct FlagGroup {
  PDPermFlags flags;  // applies when all of these are set
  PDPermObject object;
  uint64_t operations;
};

constexpr uint64_t kAll = OperationSet(kPDPermOpAll);
constexpr uint64_t kFillIn = OperationSet(kPDPermOpFillIn);
constexpr uint64_t kSave = OperationSet(kPDPermOpSave);
constexpr uint64_t kChange = OperationSet(kPDPermOpCreate, kPDPermOpDelete, kPDPermOpModify);
constexpr PDPermFlags kEditForms = kPDPermEdit | kPDPermEditNotes;

constexpr FlagGroup kGroups[] = {
    {kPDPermOwner, kPDPermObjDoc, kAll},
    {kPDPermOpen, kPDPermObjDoc, OperationSet(kPDPermOpOpen)},
    {kPDPermSecure, kPDPermObjDoc, kSave | OperationSet(kPDPermOpSecure)},
    {kPDPermEdit, kPDPermObjDoc, kSave | OperationSet(kPDPermOpModify, kPDPermOpImport)},
    {kPDPermEdit, kPDPermObjPage,
     kChange | OperationSet(kPDPermOpCopy, kPDPermOpRotate, kPDPermOpCrop, kPDPermOpInsert,
                            kPDPermOpReplace, kPDPermOpReorder)},
    {kPDPermEdit, kPDPermObjLink, kAll},
    {kPDPermEdit, kPDPermObjBookmark, kAll},
    {kPDPermEdit, kPDPermObjThumbnail, kAll},
    {kPDPermEdit, kPDPermObjForm, kFillIn},
    {kPDPermEdit, kPDPermObjSignature, kFillIn},
    {kPDPermEdit, kPDPermObjEmbeddedFile,
     kChange | OperationSet(kPDPermOpReplace, kPDPermOpImport)},
    {kPDPermEditNotes, kPDPermObjDoc, kSave},
    {kPDPermEditNotes, kPDPermObjAnnot, kAll},
    {kPDPermEditNotes, kPDPermObjForm, kFillIn},
    {kPDPermEditNotes, kPDPermObjSignature, kFillIn},
    {kPDPermCopy, kPDPermObjDoc,
     OperationSet(kPDPermOpCopy, kPDPermOpAccessible, kPDPermOpSelect, kPDPermOpExport)},
    {kPDPermCopy, kPDPermObjEmbeddedFile, OperationSet(kPDPermOpExport)},
    {kPDPermPrint, kPDPermObjDoc, OperationSet(kPDPermOpPrintHigh, kPDPermOpPrintLow)},
    {kPDPermSave, kPDPermObjDoc, kSave},
    {kEditForms, kPDPermObjForm, kChange | kFillIn | OperationSet(kPDPermOpImport, kFormOp28)},
    {kEditForms, kPDPermObjSignature, kChange | kFillIn},
};

}  // namespace

PDPermAnswer PDCryptCheckPermPair(PDPermObject object, PDPermOperation operation) {
  if (object > kLastPermObject) return kPDPermUnknownObject;
  if (operation == kNeverValid || operation > kPermOperations) return kPDPermUnknownOperation;
  if (object == 0) return kPDPermUnknownObject;
  return ValidOperations(object) >> operation & 1 ? kPDPermGranted : kPDPermNotApplicable;
}

void ForEachPairOf(PDPermFlags flags, FunctionRef<bool(PDPermObject, PDPermOperation)> visit) {
  for (const FlagGroup& group : kGroups) {
    if ((flags & group.flags) != group.flags) continue;
    for (PDPermOperation operation = 1; operation < kPermOperations; ++operation) {
      if ((group.operations >> operation & 1) && !visit(group.object, operation)) return;
    }
  }
}

std::optional<bool> AnswerTable::Find(PDPermObject object, PDPermOperation operation) const {
  const Row& row = rows_[object];
  if ((row.granted & kWholeRow) || (row.granted >> operation & 1)) return true;
  if (row.known >> operation & 1) return false;
  // Every operation is not allowed when one of them is refused: a host's restrictions and the
  // permission handlers deny single operations, and asking for all of them must not pass over that.
  if (operation == kPDPermOpAll && (row.known & ~row.granted & ~(kAll | kAny))) return false;
  // Nothing of the row allowed, when that was asked.
  if ((row.known & ~row.granted) & kAny) return false;
  return std::nullopt;
}

void AnswerTable::Restore(PDPermObject object, PDPermOperation operation) {
  const uint64_t bit = OperationSet(operation);
  rows_[object].known |= bit;
  rows_[object].granted |= bit;
}

void AnswerTable::Store(PDPermObject object, PDPermOperation operation, bool granted) {
  constexpr Row kEverything = {UINT64_MAX, UINT64_MAX};
  const uint64_t bit = OperationSet(operation);
  Row& row = rows_[object];
  if (granted && operation == kPDPermOpAll) {
    row = kEverything;
    if (object == kPDPermObjDoc) rows_.fill(kEverything);
  } else if (granted) {
    row = {row.known | bit | kAny, row.granted | bit | kAny};
  } else if (operation == kPDPermOpAny) {
    row = {UINT64_MAX, 0};
  } else {
    // A denial ends the grant of everything that the row may have had.
    row = {row.known | bit, row.granted & ~(bit | kAll | kWholeRow)};
    // With its last grant gone, whether any operation is allowed is an open question again.
    if (!(row.granted & ~kAny)) row = {row.known & ~kAny, 0};
  }
}

}  // namespace zolf
