/*
 * Gives page elements their shared base behaviour: a cached bounding box, a counted clip and, for
 * Cos elements, a shared wrapper around a Cos object. Base methods answer or raise for kinds that
 * do not override them. The exported functions turn a handle into an element, call the matching
 * method inside Guard and pass back the result. Box queries go through GetBBox, so hit tests see
 * ordered edges.
 */
#include "content/model/element.h"

#include <algorithm>
#include <utility>

#include "content/model/clip.h"
#include "content/model/content.h"
#include "values/geometry/fixed.h"

using namespace zolf;

namespace zolf {

// Top is the larger vertical value, so it takes the maximum and bottom the minimum. The inverted
// kEmptyBox therefore drops out: with a left of 10, min(0x7FFFFFFE, 10) gives 10.
KSFixedRect UnionOfBoxes(const KSFixedRect& a, const KSFixedRect& b) {
  return {std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

}  // namespace zolf

_t_PDEElement::_t_PDEElement() = default;

// clip_ is a raw counted pointer, so the reference must be given back by hand here.
_t_PDEElement::~_t_PDEElement() { SetClip(nullptr); }

// An element without a clip reports true, which lets the caller's enumeration go on.
bool _t_PDEElement::EnumResources(ResourceProc proc, void* client_data) {
  return !clip_ || clip_->EnumResources(proc, client_data);
}

void _t_PDEElement::GetBBox(KSFixedRect* box) {
  Require(box != nullptr);
  // The empty box is inverted on purpose and must stay so. Swapping its edges would make it span
  // nearly the whole coordinate range, and IsEmptyBox would no longer recognise it.
  if (!IsEmptyBox(bbox_)) {
    if (bbox_.left > bbox_.right) std::swap(bbox_.left, bbox_.right);
    if (bbox_.bottom > bbox_.top) std::swap(bbox_.bottom, bbox_.top);
  }
  *box = bbox_;
}

// The zeros are static, so the returned pointer outlives the call and the element.
const double* _t_PDEElement::GetMatrix() {
  static constexpr double kZero[6] = {};
  return kZero;
}

Ref<_t_PDEElement> _t_PDEElement::Copy(uint32_t) { RaiseUnsupported(); }

bool _t_PDEElement::HasGState(PDEGraphicState*, size_t) { return false; }

void _t_PDEElement::GetGState(PDEGraphicState*, size_t) { Raise(kErrPDEWrongType); }

bool _t_PDEElement::IsAtPoint(KSFixedPoint point) {
  KSFixedRect box;
  GetBBox(&box);
  // Edges count as inside. An empty box contains no point, because its left exceeds its right.
  const bool inside =
      box.left <= point.h && point.h <= box.right && box.bottom <= point.v && point.v <= box.top;
  // This kind has no exact test of its own: it can only say where it certainly is not.
  Require(!inside, kErrPDEWrongType);
  return false;
}

bool _t_PDEElement::IsAtRect(KSFixedRect rect) {
  // A rectangle without width or height hits nothing, and this is settled before the box is read.
  // Other rectangles may come with their edges in either order.
  if (rect.left == rect.right || rect.top == rect.bottom) return false;
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.bottom > rect.top) std::swap(rect.bottom, rect.top);
  KSFixedRect box;
  GetBBox(&box);
  // Touching edges count as overlap: a rectangle spanning 0 to 10 meets a box spanning 10 to 20.
  // Only a clear miss returns false; a possible hit raises.
  const bool overlap = rect.left <= box.right && box.left <= rect.right && rect.bottom <= box.top &&
                       box.bottom <= rect.top;
  Require(!overlap, kErrPDEWrongType);
  return false;
}

void _t_PDEElement::SetMCInfo(PEMCInfoRec*) { Raise(kErrPDEWrongType); }

Ref<_t_PDEContent> _t_PDEElement::GetContent() { RaiseUnsupported(); }

void _t_PDEElement::SetContent(_t_PDEContent*) { RaiseUnsupported(); }

_t_PDEClip* _t_PDEElement::clip() const { return clip_; }

void _t_PDEElement::SetClip(_t_PDEClip* clip) {
  if (clip == clip_) return;
  // The new clip is counted before the old one is released, and clip_ already holds the new value
  // when the release runs, so a destructor triggered by it cannot find the old pointer here.
  if (clip) clip->AddRef();
  if (_t_PDEClip* old = std::exchange(clip_, clip)) old->ReleaseRef();
}

void _t_PDEElement::CopyElementPart(const _t_PDEElement& source, uint32_t flags) {
  bbox_ = source.bbox_;
  // Without the flag, a clip already held is dropped. Flags of 3 share the source's clip, since 3
  // & 2 is nonzero; flags of 1 leave none.
  SetClip(flags & kPDECopyWithClip ? source.clip_ : nullptr);
}

CosObj _t_PDECosElement::GetCosObjValue() {
  return wrapper_ ? wrapper_->cos_obj().handle() : kCosNullObj;
}

void _t_PDECosElement::GetCosObj(CosObj* out) {
  Require(out != nullptr);
  *out = GetCosObjValue();
}

CosObj _t_PDECosElement::GetCosObjForDoc(CosDoc doc) {
  return wrapper_ ? wrapper_->GetCosObjForDoc(doc) : kCosNullObj;
}

void _t_PDECosElement::SetCosObj(CosObj obj, bool) {
  // A null Cos object clears the wrapper, after which the getters answer kCosNullObj.
  wrapper_ = CosValue(obj).IsNull() ? nullptr : PDECosObjFindOrCreate(obj);
}

void _t_PDECosElement::OwnCosObj() {
  if (wrapper_) wrapper_->Own();
}

void _t_PDECosElement::CopyCosElementPart(const _t_PDECosElement& source, uint32_t flags) {
  CopyElementPart(source, flags);
  // Both elements now refer to one wrapper; a later SetCosObj on either replaces only its own
  // reference.
  wrapper_ = source.wrapper_;
}

void zolf::PDEElementGetMatrixDouble(PDEElement element, double matrix[6]) {
  Guard([&] {
    Require(matrix != nullptr);
    std::copy_n(CheckedElement(element).GetMatrix(), 6, matrix);
  });
}

// --- Exports ---

PDEElement PDEElementCopy(PDEElement element, uint32_t flags) {
  // Leak passes the copy's reference to the caller, who must release it.
  return Guard(
      [&] { return reinterpret_cast<PDEElement>(CheckedElement(element).Copy(flags).Leak()); });
}

void PDEElementGetBBox(PDEElement element, KSFixedRect* box) {
  Guard([&] { CheckedElement(element).GetBBox(box); });
}

PDEClip PDEElementGetClip(PDEElement element) {
  // The clip is borrowed: no reference is added, unlike the result of PDEElementCopy.
  return Guard([&] { return reinterpret_cast<PDEClip>(CheckedElement(element).clip()); });
}

void PDEElementSetClip(PDEElement element, PDEClip clip) {
  Guard([&] {
    _t_PDEElement& checked = CheckedElement(element);
    checked.SetClip(clip ? &CheckedAs<_t_PDEClip>(clip) : nullptr);
  });
}

void PDEElementGetMatrix(PDEElement element, KSFixedMatrix* matrix) {
  Guard([&] {
    Require(matrix != nullptr);
    const double* m = CheckedElement(element).GetMatrix();
    *matrix = {KSDoubleToFixed(m[0]), KSDoubleToFixed(m[1]), KSDoubleToFixed(m[2]),
               KSDoubleToFixed(m[3]), KSDoubleToFixed(m[4]), KSDoubleToFixed(m[5])};
  });
}

KSBool PDEElementHasGState(PDEElement element, PDEGraphicState* state, uint32_t size) {
  return Guard([&]() -> KSBool {
    const auto* object = reinterpret_cast<_t_PDEObject*>(element);
    // A null handle or an object of another type answers false here instead of going through
    // CheckedElement. The type test must come before the static_cast, which checks nothing at run
    // time.
    if (!object || !IsElementType(object->GetType())) return false;
    return static_cast<_t_PDEElement*>(reinterpret_cast<_t_PDEObject*>(element))
        ->HasGState(state, size);
  });
}

KSBool PDEElementIsAtPoint(PDEElement element, KSFixedPoint point) {
  return Guard([&]() -> KSBool { return CheckedElement(element).IsAtPoint(point); });
}

KSBool PDEElementIsAtRect(PDEElement element, KSFixedRect rect) {
  return Guard([&]() -> KSBool { return CheckedElement(element).IsAtRect(rect); });
}
