#include "interactive/actions/action.h"

#include <algorithm>

#include "document/document.h"
#include "document/pages/page_errors.h"
#include "document/security/access.h"
#include "io/files/path_name.h"
#include "runtime/limits.h"

using namespace zolf;

namespace zolf {
namespace {

// Damage that `body` meets is reported as that of the action.
template <typename Body>
void BlameAction(Body body) {
  Require(TryPageRead(body), kErrBadAction);
}

bool IsDestination(CosValue value) { return value.IsName() || value.IsString() || value.IsArray(); }

CosValue DestinationOf(CosValue action, KSAtom key) {
  CosValue dest;
  BlameAction([&] { dest = IsDestination(action) ? action : CosDict(action).Get(key); });
  return dest;
}

PDFileSpec NewSpecOfDocument(PDDoc doc, PDDoc target) {
  const PathName path = PathName::Of(PDDocGetFile(target));
  const PathName base = PathName::Of(PDDocGetFile(doc));
  Require(path);
  return PDFileSpecNewFromKSPath(
      doc, path.GetFileSys(), path.GetKSPathName(),
      base.GetFileSys() == path.GetFileSys() ? base.GetKSPathName() : nullptr);
}

CosDict NewGoTo(PDDoc doc, KSAtom key, CosValue dest, PDDoc dest_doc) {
  RequireEditPermission(&Checked(doc));
  CosDict action;
  if (dest_doc == doc) {
    action = PDActionNew(doc, atoms::GoTo);
    action.Put(key, dest);
    return action;
  }
  BlameAction([&] {
    action = PDActionNewFromFileSpec(doc, atoms::GoToR, NewSpecOfDocument(doc, dest_doc));
    action.Put(key, dest);
  });
  return action;
}

bool IsActionList(CosArray array) {
  return array &&
         std::all_of(array.begin(), array.end(), [](CosValue element) { return element.IsDict(); });
}

class ChainWalker {
 public:
  explicit ChainWalker(FunctionRef<bool(PDAction)> visit) : visit_(visit) {}

  bool Walk(CosValue action) {
    if (path_.size() > limits::kActionChainDepth || ++steps_ > limits::kActionChainSteps ||
        std::find(path_.begin(), path_.end(), action) != path_.end()) {
      return false;
    }
    path_.push_back(action);
    const bool finished = IsActionList(action) ? WalkList(action) : WalkSingle(action);
    path_.pop_back();
    return finished;
  }

 private:
  bool WalkList(CosArray list) {
    return std::all_of(list.begin(), list.end(),
                       [&](CosValue action) { return Walk(PDActionFromCosObj(action)); });
  }

  bool WalkSingle(CosDict action) {
    if (!visit_(action)) return false;
    const std::optional<CosValue> next = action.Find(atoms::Next);
    return !next || Walk(PDActionFromCosObj(*next));
  }

  FunctionRef<bool(PDAction)> visit_;
  Vector<CosValue> path_;
  size_t steps_ = 0;
};

}  // namespace

PDAction PDActionNewFromStructDest(PDDoc doc, CosObj dest, PDDoc dest_doc) {
  return NewGoTo(doc, atoms::SD, dest, dest_doc);
}

CosObj PDActionGetStructDest(PDAction action) { return DestinationOf(action, atoms::SD); }

void PDActionReplaceDest(PDAction action, PDViewDest dest) { CosDict(action).Put(atoms::D, dest); }

void PDActionReplaceStructDest(PDAction action, CosObj dest) {
  CosDict(action).Put(atoms::SD, dest);
}

bool PDActionHasNamedDest(PDAction action) {
  const KSAtom subtype = PDActionGetSubtype(action);
  const CosValue dest = CosDict(action).Get(atoms::D);
  return (subtype == atoms::GoTo || subtype == atoms::GoToR || subtype == atoms::GoToE) &&
         (dest.IsName() || dest.IsString());
}

PDAction PDItemGetAction(CosObj item) {
  const CosDict dict = item;
  CosValue action;
  BlameAction([&] { action = dict.Get(dict.Has(atoms::Dest) ? atoms::Dest : atoms::A); });
  return action;
}

void PDItemSetAction(CosObj item, PDAction action) {
  BlameAction([&] {
    const CosValue value = action;
    const bool is_dest = IsDestination(value);
    Require(is_dest || value.IsDict() || value.IsNull(), kErrBadAction);
    CosDict(item).Put(is_dest ? atoms::Dest : atoms::A, value);
    CosDict(item).Remove(is_dest ? atoms::A : atoms::Dest);
  });
}

void PDItemRemoveAction(CosObj item) { PDItemSetAction(item, kCosNullObj); }

bool PDActionEnum(PDAction action, FunctionRef<bool(PDAction)> visit) {
  if (!PDActionIsValid(action)) {
    KSAssertFailed(__FILE_NAME__, __LINE__, "PDActionIsValid(pdac) && fEnum");
    return false;
  }
  return ChainWalker(visit).Walk(action);
}

}  // namespace zolf

PDAction PDActionNew(PDDoc doc, KSAtom subtype) {
  return Guard([&] {
    const CosDict action = CosDict::New(Checked(doc).cos, CosKind::kIndirect);
    action.Put(atoms::S, CosNewName(doc->cos, false, subtype));
    return action.handle();
  });
}

PDAction PDActionNewFromDest(PDDoc doc, PDViewDest dest, PDDoc dest_doc) {
  return Guard([&] { return NewGoTo(doc, atoms::D, dest, dest_doc).handle(); });
}

PDAction PDActionNewFromFileSpec(PDDoc doc, KSAtom subtype, PDFileSpec spec) {
  return Guard([&] {
    const CosDict action = PDActionNew(doc, subtype);
    action.Put(atoms::F, spec);
    return action.handle();
  });
}

void PDActionDestroy(PDAction action) { CosObjDestroy(action); }

KSBool PDActionIsValid(PDAction action) {
  return Guard([&] {
    const CosDict dict = action;
    return dict.IsDict() ? dict.Has(atoms::S) : IsDestination(action);
  });
}

KSAtom PDActionGetSubtype(PDAction action) {
  return Guard([&] {
    const CosDict dict = action;
    KSAtom subtype = KSAtomNull;
    BlameAction([&] {
      if (IsDestination(action)) subtype = atoms::GoTo;
      if (dict.IsDict()) subtype = dict.FindName(atoms::S).value_or(KSAtomNull);
    });
    return subtype;
  });
}

KSBool PDActionEqual(PDAction a, PDAction b) { return CosObjEqual(a, b); }

PDViewDest PDActionGetDest(PDAction action) {
  return Guard([&] { return DestinationOf(action, atoms::D).handle(); });
}

PDFileSpec PDActionGetFileSpec(PDAction action) {
  return Guard([&] { return CosDict(action).Get(atoms::F).handle(); });
}

CosObj PDActionGetCosObj(PDAction action) { return PDActionIsValid(action) ? action : kCosNullObj; }

PDAction PDActionFromCosObj(CosObj obj) {
  return Guard([&] {
    Require(PDActionIsValid(obj), kErrBadAction);
    return obj;
  });
}
