#include "document/security/permissions.h"

#include "document/document.h"
#include "document/security/access.h"
#include "document/security/answer_table.h"
#include "document/security/handlers.h"
#include "document/security/perm_handlers.h"
#include "runtime/error.h"
#include "zolf/cabinet.h"

namespace zolf {
namespace {

constexpr uint32_t kResetKind = 1;
constexpr PDPermFlags kUsualFlags =
    kPDPermSecure | kPDPermPrint | kPDPermEdit | kPDPermCopy | kPDPermEditNotes;

struct Answers {
  static constexpr Layer kLayer = Layer::kDocument;

  AnswerTable main;
  AnswerTable no_ub;
};
using Table = AnswerTable Answers::*;

AnswerTable& TableOf(PDDoc doc, Table table = &Answers::main) {
  return doc->slots.Get<Answers>().*table;
}

struct ResetListeners {
  static constexpr Layer kLayer = Layer::kDocument;

  struct Entry {
    PDPermResetProc proc;
    uint32_t kind;
    void* client_data;
    bool operator==(const Entry&) const = default;
  };
  Vector<Entry> entries;
};

PDPermAnswer AnswerIf(bool granted) { return granted ? kPDPermGranted : kPDPermDenied; }

PDPermAnswer PDCryptSetPermBit(PDDoc doc, PDPermObject object, PDPermOperation operation,
                               bool granted, Table table) {
  if (const PDPermAnswer invalid = PDCryptCheckPermPair(object, operation)) return invalid;
  if (doc) TableOf(doc, table).Store(object, operation, granted);
  return AnswerIf(granted);
}

void PDDocSetPermFlags(PDDoc doc, PDPermFlags flags, bool granted) {
  ForEachPairOf(flags & ~PDPermFlags{kPDPermOwner},
                [&](PDPermObject object, PDPermOperation operation) {
                  TableOf(doc).Store(object, operation, granted);
                  return true;
                });
}

bool HasAllOf(PDDoc doc, PDPermFlags flags, void* auth_data) {
  bool granted = true;
  ForEachPairOf(flags, [&](PDPermObject object, PDPermOperation operation) {
    return granted = PDDocPermRequest(doc, object, operation, auth_data) == kPDPermGranted;
  });
  return granted;
}

// For a handler that deals only in permission flags.
PDPermAnswer AnswerFromFlags(PDDoc doc, SecHandler handler, PDPermObject object,
                             PDPermOperation operation, void* auth_data) {
  if (const PDPermAnswer invalid = PDCryptCheckPermPair(object, operation)) return invalid;
  PDPermFlags flags = 0;
  if (operation == kPDPermOpSecure)
    flags = handler->procs->checkAuthorization(doc, auth_data, kPDPermSecure);
  if (operation == kPDPermOpOpen) {
    flags = handler->procs->checkAuthorization(doc, auth_data, kPDPermOpen);
    if (!(flags & kPDPermOpen)) return kPDPermDenied;
  }
  PDDocSetPermFlags(doc, flags, true);
  if (handler->procs->permissionBits) handler->procs->permissionBits(doc, &flags);
  PDDocSetPermFlags(doc, flags ? ~flags : kUsualFlags, false);
  PDDocSetPermFlags(doc, flags, true);
  return AnswerIf(TableOf(doc).Find(object, operation) == true);
}

PDPermAnswer DirectAnswer(PDDoc doc, PDPermObject object, PDPermOperation operation,
                          void* auth_data) {
  const SecHandler handler = SecurityOf(doc).current().handler;
  if (!handler) return kPDPermGranted;
  if (const auto answer = handler->Find(&PDSecHandlerProcs::answerPermission))
    return answer(doc, object, operation, auth_data);
  if (!handler->procs->checkAuthorization) return kPDPermGranted;
  return AnswerFromFlags(doc, handler, object, operation, auth_data);
}

// A handler that does not know of embedded files is asked about what is most like the operation.
bool MayUseEmbeddedFiles(PDDoc doc, PDPermOperation operation, void* auth_data) {
  const auto may = [&](PDPermObject object, auto... operations) {
    return ((DirectAnswer(doc, object, operations, auth_data) == kPDPermGranted) && ...);
  };
  const auto may_add = [&] {
    return may(kPDPermObjAnnot, kPDPermOpCreate, kPDPermOpDelete, kPDPermOpModify) ||
           (may(kPDPermObjDoc, kPDPermOpModify, kPDPermOpImport) &&
            may(kPDPermObjPage, kPDPermOpCreate, kPDPermOpDelete, kPDPermOpModify,
                kPDPermOpInsert));
  };
  const auto may_change = [&] {
    return may_add() || may(kPDPermObjForm, kPDPermOpFillIn) ||
           may(kPDPermObjSignature, kPDPermOpFillIn);
  };
  const auto may_export = [&] { return may(kPDPermObjDoc, kPDPermOpExport); };
  switch (operation) {
    case kPDPermOpAll:
      return may_add() && may_export();
    case kPDPermOpCreate:
    case kPDPermOpDelete:
    case kPDPermOpImport:
      return may_add();
    case kPDPermOpModify:
    case kPDPermOpReplace:
      return may_change();
    case kPDPermOpExport:
      return may_export();
    case kPDPermOpAny:
      return may_change() || may_export();
    default:
      return false;
  }
}

PDPermAnswer Request(PDDoc doc, PDPermObject object, PDPermOperation operation, void* auth_data,
                     Table table) {
  if (!doc) return kPDPermGranted;
  // Until the key is known, the permission handlers' entries cannot be read.
  if (!PDDocStringsInClear(doc) &&
      PDCryptHandlerPermRequest(doc, object, operation, auth_data) == kPDPermGranted) {
    return kPDPermGranted;
  }
  if (const PDPermAnswer invalid = PDCryptCheckPermPair(object, operation)) return invalid;
  const std::optional<bool> cached = TableOf(doc, table).Find(object, operation);
  if (cached && (*cached || !auth_data)) return AnswerIf(*cached);

  const PDPermAnswer of_others = AskPermHandlers(doc, object, operation);
  if (of_others == kPDPermPending) return kPDPermDenied;
  const PDPermAnswer answer =
      of_others == kPDPermDenied
          ? of_others
          : PDCryptCombineAnswers(of_others,
                                  PDCryptHandlerPermRequest(doc, object, operation, auth_data));
  if (answer == kPDPermPending || (answer == kPDPermDenied && operation == kPDPermOpAll))
    return answer;
  return PDCryptSetPermBit(doc, object, operation, answer == kPDPermGranted, table);
}

}  // namespace

PDPermAnswer PDCryptHandlerPermRequest(PDDoc doc, PDPermObject object, PDPermOperation operation,
                                       void* auth_data) {
  const PDPermAnswer answer = DirectAnswer(doc, object, operation, auth_data);
  if (answer < kPDPermUnknownObject || answer > kPDPermNotApplicable) return answer;
  if (object == kPDPermObjEmbeddedFile)
    return AnswerIf(MayUseEmbeddedFiles(doc, operation, auth_data));
  // What is left are operations that no right of /P covers.
  const bool is_free =
      (object == kPDPermObjAnnot || object == kPDPermObjForm) && operation > kPDPermOpSpawnTemplate;
  return AnswerIf(is_free && PDCryptCheckPermPair(object, operation) == kPDPermGranted);
}

PDPermAnswer PDCryptCombineAnswers(PDPermAnswer a, PDPermAnswer b) {
  for (const PDPermAnswer prevailing : {kPDPermDenied, kPDPermPending, kPDPermUnknownOperation}) {
    if (a == prevailing || b == prevailing) return prevailing;
  }
  if (a == kPDPermNotApplicable) return b;
  return b == kPDPermNotApplicable ? a : PDPermAnswer{kPDPermGranted};
}

int32_t PDDocWhoDeniesPermission(PDDoc doc, PDPermObject object, PDPermOperation operation,
                                 KSCab names) {
  if (IsPermitted(doc, object, operation)) return 0;
  const bool security_denies =
      PDCryptHandlerPermRequest(doc, object, operation, nullptr) == kPDPermDenied;
  if (security_denies && names)
    KSCabPutAtom(names, "VRNL_SecurityHandler", PDDocGetCryptHandler(doc));
  int32_t others = 0;
  if (!PDDocStringsInClear(doc)) return security_denies;
  ForEachPermAnswer(doc, object, operation, [&](KSAtom name, PDPermAnswer answer) {
    if (answer == kPDPermDenied && names) KSCabPutAtom(names, std::to_string(others).c_str(), name);
    others += answer == kPDPermDenied;
    return true;
  });
  return others + security_denies;
}

PDPermAnswer PDDocGrantPermission(PDDoc doc, PDPermObject object, PDPermOperation operation) {
  return PDCryptSetPermBit(doc, object, operation, true, &Answers::main);
}

PDPermAnswer PDDocDenyPermission(PDDoc doc, PDPermObject object, PDPermOperation operation) {
  return PDCryptSetPermBit(doc, object, operation, false, &Answers::main);
}

PDPermAnswer PDDocGrantPermissionNoUB(PDDoc doc, PDPermObject object, PDPermOperation operation) {
  return PDCryptSetPermBit(doc, object, operation, true, &Answers::no_ub);
}

PDPermAnswer PDDocDenyPermissionNoUB(PDDoc doc, PDPermObject object, PDPermOperation operation) {
  return PDCryptSetPermBit(doc, object, operation, false, &Answers::no_ub);
}

void PDDocResetPermAnswers(PDDoc doc, KSBool full) {
  Require(doc);
  for (const Table which : {&Answers::main, &Answers::no_ub}) {
    AnswerTable& table = TableOf(doc, which);
    const AnswerTable old = std::exchange(table, {});
    for (const PDPermOperation kept : {kPDPermOpOpen, kPDPermOpSecure}) {
      if (!full && old.Find(kPDPermObjDoc, kept) == true) table.Restore(kPDPermObjDoc, kept);
    }
  }
  // A copy, since a listener may remove itself.
  for (const ResetListeners::Entry& entry :
       Vector<ResetListeners::Entry>(ThreadSlot<ResetListeners>().entries)) {
    PDPermResetNotice notice{doc, UINT32_MAX, kResetKind};
    if (entry.kind == kResetKind) entry.proc(doc, notice.object, entry.client_data, &notice);
  }
}

void PDCryptAddPermResetProc(PDPermResetProc proc, uint32_t kind, void* client_data) {
  Require(proc);
  Vector<ResetListeners::Entry>& entries = ThreadSlot<ResetListeners>().entries;
  const ResetListeners::Entry entry{proc, kind, client_data};
  if (std::ranges::find(entries, entry) == entries.end()) entries.push_back(entry);
}

void PDCryptRemovePermResetProc(PDPermResetProc proc, uint32_t kind, void* client_data) {
  std::erase(ThreadSlot<ResetListeners>().entries, ResetListeners::Entry{proc, kind, client_data});
}

void PDDocRequirePermission(PDDoc doc, PDPermObject object, PDPermOperation operation) {
  Require(IsPermitted(doc, object, operation), kErrNotPermitted);
}

bool PDDocCanBeModified(PDDoc doc) {
  constexpr uint64_t kChanges =
      OperationSet(kPDPermOpCreate, kPDPermOpDelete, kPDPermOpModify, kPDPermOpSecure,
                   kPDPermOpFillIn, kPDPermOpRotate, kPDPermOpCrop, kPDPermOpInsert,
                   kPDPermOpReplace, kPDPermOpReorder, kPDPermOpImport, kPDPermOpSpawnTemplate);
  for (PDPermObject object = kPDPermObjDoc; object <= kPDPermObjEmbeddedFile; ++object) {
    uint64_t changes = ValidOperations(object) & kChanges;
    if (object == kPDPermObjEmbeddedFile) changes &= ~OperationSet(kPDPermOpSecure);
    for (PDPermOperation operation = 0; operation < kPermOperations; ++operation) {
      if ((changes >> operation & 1) && IsPermitted(doc, object, operation)) return true;
    }
  }
  return false;
}

void PDDocDenyPermFlags(PDDoc doc, PDPermFlags flags) {
  if (doc) PDDocSetPermFlags(doc, flags, false);
}

}  // namespace zolf

using namespace zolf;

PDPermAnswer PDDocPermRequest(PDDoc doc, PDPermObject object, PDPermOperation operation,
                              void* auth_data) {
  return Guard([&] { return Request(doc, object, operation, auth_data, &Answers::main); });
}

PDPermAnswer PDDocPermRequestNoUB(PDDoc doc, PDPermObject object, PDPermOperation operation,
                                  void* auth_data) {
  return Guard([&] { return Request(doc, object, operation, auth_data, &Answers::no_ub); });
}

PDPermFlags PDDocGetPermissions(PDDoc doc) {
  return Guard([&] {
    PDDocCheckValid(doc);
    PDPermFlags flags =
        TableOf(doc).Find(kPDPermObjDoc, kPDPermOpSecure) == true ? kPDPermSecure : 0;
    for (const PDPermFlags flag :
         {kPDPermOpen, kPDPermPrint, kPDPermEdit, kPDPermCopy, kPDPermEditNotes, kPDPermSave}) {
      if (HasAllOf(doc, flag, nullptr)) flags |= flag;
    }
    return flags;
  });
}

PDPermFlags PDDocAuthorize(PDDoc doc, PDPermFlags wanted, void* auth_data) {
  return Guard([&]() -> PDPermFlags {
    if (PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpSecure, auth_data) != kPDPermGranted &&
        PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpOpen, auth_data) != kPDPermGranted) {
      return 0;
    }
    return HasAllOf(doc, wanted, auth_data) ? wanted : PDDocGetPermissions(doc);
  });
}
