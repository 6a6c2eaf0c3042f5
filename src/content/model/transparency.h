// Soft masks, transparency groups and XObjects kept as they are: each a Cos object, which alone
// holds the values.
#pragma once

#include "content/model/cos_object.h"
#include "content/model/document_record.h"

struct _t_PDESoftMask : _t_PDECosObj {
  static constexpr PDEType kType = kPDESoftMask;
  using _t_PDECosObj::_t_PDECosObj;
  PDEType GetType() const override { return kPDESoftMask; }
  const char* GetTypeName() const override { return "PDESoftMask"; }
};

struct _t_PDEXGroup : _t_PDECosObj {
  static constexpr PDEType kType = kPDEXGroup;
  using _t_PDECosObj::_t_PDECosObj;
  PDEType GetType() const override { return kPDEXGroup; }
  const char* GetTypeName() const override { return "PDEXGroup"; }
};

struct _t_PDEXObject : _t_PDECosObj {
  static constexpr PDEType kType = kPDEXObject;
  using _t_PDECosObj::_t_PDECosObj;
  PDEType GetType() const override { return kPDEXObject; }
  const char* GetTypeName() const override { return "PDEXObject"; }
};

namespace zolf {

// The object that the document made for the Cos object, whatever its kind, or a new T over it.
template <class T>
Ref<_t_PDEObject> PDEFindOrMake(CosObj obj) {
  _t_PDEObject* found = nullptr;
  if (PDEDocLookupCosObj(obj, &found)) return Ref(found);
  return MakeRef<T>(obj);
}

}  // namespace zolf
