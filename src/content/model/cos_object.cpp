#include "content/model/cos_object.h"

#include "content/model/deep_copy.h"
#include "content/model/document_record.h"
#include "cos/objects/object_services.h"

using namespace zolf;

_t_PDECosObj::_t_PDECosObj(CosObj obj) : obj_(obj) { Attach(PDECosObjGetDocNoRaise(obj_)); }

_t_PDECosObj::~_t_PDECosObj() {
  const bool destroy = owned_ && doc_ != nullptr;
  Detach();
  PDEForgetCopiesOfObject(this);
  // Nothing frees a direct object that is in no container, so it would stay until the document
  // closes.
  if (destroy) {
    Try([&] {
      if (!CosObjIsAcquired(obj_) && CosObjGetContainer(obj_) == kCosNullObj) CosObjDestroy(obj_);
    });
  }
}

void _t_PDECosObj::Attach(CosDoc doc) {
  if (!doc) return;
  // Raises before anything is changed.
  PDEDocRecord& record = PDEDocFromCosDoc(doc);
  CosObjAcquire(obj_);
  doc_ = doc;
  record.resources().Record(obj_, this);
  record.Register(this);
}

void _t_PDECosObj::Detach() {
  // A move that failed, or a caller's SetCosObj, can leave the registration elsewhere.
  if (const PDEGlobals* globals = FindThreadSlot<PDEGlobals>()) {
    for (PDEDocRecord* record : globals->RecordList()) record->Unregister(this);
  }
  if (!doc_) return;
  Try([&] { CosObjRelease(obj_); });
  PDEDocUnregisterCosObj(obj_, this);
  doc_ = nullptr;
}

CosObj _t_PDECosObj::GetCosObjForDoc(CosDoc doc) {
  if (!cos_handle::IsStored(obj_.handle())) return obj_;
  if (doc == doc_) return obj_;
  PDEDocResRec& target = PDEDocFromCosDoc(doc).resources();
  if (const std::optional<CosObj> found = target.FindCosObj(this)) return *found;
  // The copy is known before its members are copied, so that objects which lead back to this one
  // find it rather than copy it again.
  CosValue recorded;
  ScopeExit forget([&] { target.Forget(recorded, this); });
  const CosValue copy = PDECosCopyRecursive(doc, obj_, obj_.IsIndirect(), [&](CosObj made) {
    if (!cos_handle::IsIndirect(made)) return;
    target.Record(made, this);
    recorded = made;
  });
  forget.Dismiss();
  // A direct copy can stand in one container only, so each request gets its own.
  if (copy.IsIndirect()) target.Record(copy, this);
  return copy;
}

void _t_PDECosObj::SetCosObj(CosObj obj, bool follow) {
  if (obj == obj_.handle()) return;
  owned_ = false;
  const CosDoc new_doc = PDECosObjGetDocNoRaise(obj);
  PDEDocRecord* old_record = PDEFindDocRecord(doc_);
  const bool registered = old_record && old_record->IsRegistered(this);
  // Without `follow` the caller has already moved the registration, as a document's end does.
  if (new_doc) {
    PDEDocRecord& record = PDEDocFromCosDoc(new_doc);
    if (follow && registered && new_doc != doc_) {
      old_record->Unregister(this);
      record.Register(this);
    } else if (!old_record) {
      record.Register(this);
    }
  }
  if (doc_) {
    PDEDocUnregisterCosObj(obj_, this);
    Try([&] { CosObjRelease(obj_); });
  }
  obj_ = obj;
  doc_ = new_doc;
  if (doc_) {
    PDEDocRegisterCosObj(obj_, this);
    CosObjAcquire(obj_);
  }
}

namespace zolf {

Ref<_t_PDECosObj> PDECosObjFindOrCreate(CosObj obj) {
  _t_PDEObject* found = nullptr;
  if (PDEDocLookupCosObj(obj, &found)) {
    if (auto* wrapper = dynamic_cast<_t_PDECosObj*>(found)) return Ref(wrapper);
  }
  return MakeRef<_t_PDECosObj>(obj);
}

}  // namespace zolf
