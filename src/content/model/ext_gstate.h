// Extended graphics states: each stands for one ExtGState dictionary, which alone holds the
// values. Within a document one state is shared by every user of a dictionary.
#pragma once

#include "content/model/cos_object.h"

struct _t_PDEExtGState : _t_PDEObject {
  static constexpr PDEType kType = kPDEExtGState;

  // Over the page-content object of the dictionary; `matrix` binds the state to a transformation.
  _t_PDEExtGState(zolf::Ref<_t_PDEObject> dict, const double* matrix);
  ~_t_PDEExtGState() override;

  PDEType GetType() const override { return kPDEExtGState; }
  const char* GetTypeName() const override { return "PDEExtGState"; }
  CosObj GetCosObjValue() override { return dict_ ? dict_->GetCosObjValue() : zolf::kCosNullObj; }
  void GetCosObj(CosObj* out) override;
  CosObj GetCosObjForDoc(CosDoc doc) override;
  void SetCosObj(CosObj obj, bool follow) override;

  zolf::CosDict dict() { return zolf::CosValue(GetCosObjValue()).AsDict(); }
  bool has_matrix() const { return has_matrix_; }
  const KSFixedMatrix& matrix() const { return matrix_; }

 private:
  zolf::Ref<_t_PDEObject> dict_;
  KSFixedMatrix matrix_ = {};
  bool has_matrix_ = false;
};

namespace zolf {

// The state of the dictionary: the document's shared one, or, with a matrix and a soft mask that
// is not a name, a state of its own bound to that matrix.
Ref<_t_PDEExtGState> PDEExtGStateAcquireForDict(CosObj dict, const double* matrix);

// The first state made for writing into the dictionary's document whose dictionary is structurally
// equal to `dict`, else a new one over `dict`, kept with the document; borrowed. Raises
// kErrBadParameter for a dictionary without a document.
_t_PDEExtGState* PDEDocExtGStateForDict(CosObj dict);
// As PDEDocExtGStateForDict for a dictionary made only to be looked up: when an equal state stands
// for it, the dictionary is destroyed.
Ref<_t_PDEExtGState> PDEDocExtGStateForNewDict(CosObj dict);

// The state after the dictionary of a further "gs": a copy of `new_dict` that keeps what the
// state set and the new one does not, or `new_dict` itself where nothing is kept.
Ref<_t_PDEExtGState> PDEExtGStateMergeDict(_t_PDEExtGState& state, CosObj new_dict,
                                           const double* matrix);
// The dictionary that takes the graphics state from `previous` to `current` (either may be null,
// not both), resetting what `previous` set and `current` does not.
CosObj PDEExtGStateMakeResetDict(_t_PDEExtGState* previous, _t_PDEExtGState* current, CosDoc doc);
bool PDEExtGStateEqualsDict(_t_PDEExtGState& state, CosObj dict);
// False for a state bound to no matrix.
bool PDEExtGStateGetMatrix(const _t_PDEExtGState& state, double matrix[6]);
bool PDEExtGStateMatricesEqual(const _t_PDEExtGState& a, const _t_PDEExtGState& b);

}  // namespace zolf
