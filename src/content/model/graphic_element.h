// Graphic elements, and the graphics states that equal elements of a thread share.
#pragma once

#include "content/model/element.h"

namespace zolf {

// One interned graphics state. `state` holds the references of its handles; its bytes, padding
// included, are what interning compares.
class PDEGraphicStateRC : public KSAlloc {
 public:
  explicit PDEGraphicStateRC(const PDEGraphicState& state);
  ~PDEGraphicStateRC();
  PDEGraphicStateRC(const PDEGraphicStateRC&) = delete;
  PDEGraphicStateRC& operator=(const PDEGraphicStateRC&) = delete;

  void AddRef() { ++ref_count_; }
  void ReleaseRef();

  const PDEGraphicState& state() const { return state_; }

 private:
  PDEGraphicState state_;
  int32_t ref_count_ = 0;
};

// The record of a state as interning keeps it: padding zeroed, colour objects only where the
// family uses them. Handles are lent.
PDEGraphicState PDENormalizedGState(const PDEGraphicState& state);
// The thread's record equal to `state`, made if need be; the default one for null.
Ref<PDEGraphicStateRC> PDEInternGState(const PDEGraphicState* state);
// The defaults, with lent handles.
const PDEGraphicState& PDEDefaultGStateRecord();
// The soft-mask matrix, which fills the record's last 24 bytes: a to d in `trailing`, h and v in
// the bytes of `trailing_value`.
void PDESetGStateSoftMaskMatrix(PDEGraphicState& state, const KSFixedMatrix& matrix);
// Drops the thread's interned states, at the end of page editing.
void PDEForgetGStates();
// Calls `proc` with the state's colour spaces that are not device spaces, its colour objects (with
// `with_colors`) and its extended state, on behalf of `owner`; false as soon as `proc` says so.
bool PDEGStateEnumResources(const PDEGraphicState& state, _t_PDEObject* owner,
                            _t_PDEObject::ResourceProc proc, void* client_data,
                            bool with_colors = true);
// The dump lines of a graphics state: each colour's space and first four components, then the end
// line.
void PDEGStateDump(const PDEGraphicState& state, int32_t level, PDEObjectDumpProc proc,
                   void* client_data);
// Sets an element's matrix; a soft mask bound to the old one follows it.
void PDEElementSetMatrixDouble(PDEElement element, const double matrix[6]);

}  // namespace zolf

// An element that paints, with a graphics state and a matrix.
struct _t_PDEGraphicElement : _t_PDECosElement {
  _t_PDEGraphicElement();

  bool EnumResources(ResourceProc proc, void* client_data) override;
  const double* GetMatrix() override { return matrix_; }
  void SetMatrix(const double matrix[6]) override;
  bool HasGState(PDEGraphicState* state, size_t size) override;
  void GetGState(PDEGraphicState* state, size_t size) override;
  // Moves LW, LC, LJ, ML, FL and RI out of the extended state into the state's own fields first.
  virtual void SetGState(const PDEGraphicState& state);

  const PDEGraphicState& gstate() const { return gstate_->state(); }
  // Takes an interned state as it stands, as the reader hands one to every element it makes.
  void AdoptGState(zolf::Ref<zolf::PDEGraphicStateRC> state) { gstate_ = std::move(state); }

 protected:
  // The graphic part of a copy: the default state with flag 1, else the shared one.
  void CopyGraphicPart(const _t_PDEGraphicElement& source, uint32_t flags);

 private:
  zolf::Ref<zolf::PDEGraphicStateRC> gstate_;
  double matrix_[6] = {1, 0, 0, 1, 0, 0};
};
