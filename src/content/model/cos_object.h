// The base of the page-content objects that stand for one Cos object: colour spaces, patterns,
// soft masks, groups, XObjects, fonts and encodings. It registers with its document's record, so
// that one Cos object makes one such object, and so that it can follow its Cos data onto the
// scratch document when that document goes.
#pragma once

#include "content/model/object.h"
#include "cos/objects/views.h"

struct _t_PDECosObj : _t_PDEObject {
  static constexpr PDEType kType = kPDECosObj;

  // Raises kErrBadParameter when the object lives in a Cos document that no PDDoc holds.
  explicit _t_PDECosObj(CosObj obj);
  _t_PDECosObj(const _t_PDECosObj&) = delete;
  ~_t_PDECosObj() override;

  PDEType GetType() const override { return kPDECosObj; }
  const char* GetTypeName() const override { return "PDECosObj"; }
  CosObj GetCosObjValue() override { return obj_; }
  void GetCosObj(CosObj* out) override {
    zolf::Require(out != nullptr);
    *out = obj_;
  }
  CosObj GetCosObjForDoc(CosDoc doc) override;
  void SetCosObj(CosObj obj, bool follow) override;

  zolf::CosValue cos_obj() const { return obj_; }
  // A direct object that only this wrapper stands for, such as a property list read inline from
  // a content stream, goes with it unless something else has taken it by then.
  void Own() { owned_ = !obj_.IsIndirect(); }

 private:
  void Attach(CosDoc doc);
  void Detach();

  zolf::CosValue obj_;
  CosDoc doc_ = nullptr;  // of a stored object, while its document has a record
  bool owned_ = false;
};

namespace zolf {

// The object that the Cos object's document already made for it, with one more reference, or a
// new one with its first. A direct object makes a new one each time.
Ref<_t_PDECosObj> PDECosObjFindOrCreate(CosObj obj);

}  // namespace zolf
