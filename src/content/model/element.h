// The element bases: what can stand in a content's list of elements. Every element has a cached
// bounding box and may have a clip; a Cos element also stands for a Cos object.
#pragma once

#include <cstdint>

#include "content/model/cos_object.h"
#include "content/model/object.h"
#include "runtime/function_ref.h"
#include "zolf/content_elements.h"

struct _t_PDEClip;
struct _t_PDEContent;

namespace zolf {

class PEMCInfoRec;

// The box of an element that has none yet; a union with it gives the other rectangle.
inline constexpr KSFixedRect kEmptyBox = {0x7FFFFFFE, -0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFE};
inline bool IsEmptyBox(const KSFixedRect& box) { return box.left == kEmptyBox.left; }
KSFixedRect UnionOfBoxes(const KSFixedRect& a, const KSFixedRect& b);

// The flags of an element's copy.
enum : uint32_t {
  kPDECopyWithDefaultGState = 1,  // a graphic element's copy has the default graphics state
  kPDECopyWithClip = 2            // the copy shares the source's clip
};

}  // namespace zolf

struct _t_PDEElement : _t_PDEObject {
  using ElementProc = zolf::FunctionRef<bool(_t_PDEElement*)>;

  _t_PDEElement();
  ~_t_PDEElement() override;

  bool EnumResources(ResourceProc proc, void* client_data) override;
  void GetBBox(KSFixedRect* box) override;
  const double* GetMatrix() override;

  virtual bool IsClipMember() const { return false; }
  virtual zolf::Ref<_t_PDEElement> Copy(uint32_t flags);
  virtual bool HasGState(PDEGraphicState* state, size_t size);
  virtual void GetGState(PDEGraphicState* state, size_t size);
  virtual bool IsAtPoint(KSFixedPoint point);
  virtual bool IsAtRect(KSFixedRect rect);
  virtual void DidAddToContent(_t_PDEContent*) {}
  virtual void WillRemoveFromContent(_t_PDEContent*) {}
  virtual void SetMCInfo(zolf::PEMCInfoRec* record);
  // Calls `proc` with the element, or with what it is made of; false as soon as `proc` says so.
  virtual bool FlattenedEnum(ElementProc proc) { return proc(this); }
  virtual zolf::Ref<_t_PDEContent> GetContent();
  virtual void SetContent(_t_PDEContent* content);

  _t_PDEClip* clip() const;
  void SetClip(_t_PDEClip* clip);
  void SetCachedBBox(const KSFixedRect& box) { bbox_ = box; }

 protected:
  // The element part of a copy: the box, and the clip with kPDECopyWithClip.
  void CopyElementPart(const _t_PDEElement& source, uint32_t flags);

 private:
  KSFixedRect bbox_ = zolf::kEmptyBox;
  _t_PDEClip* clip_ = nullptr;  // counted
};

struct _t_PDECosElement : _t_PDEElement {
  CosObj GetCosObjValue() override;
  void GetCosObj(CosObj* out) override;
  CosObj GetCosObjForDoc(CosDoc doc) override;
  // The wrapper of the new object, found or made; the follow flag is not used.
  void SetCosObj(CosObj obj, bool follow) override;
  // The element's direct object goes with the last element that shares it.
  void OwnCosObj();

 protected:
  // The element part and the same wrapper.
  void CopyCosElementPart(const _t_PDECosElement& source, uint32_t flags);

 private:
  zolf::Ref<_t_PDECosObj> wrapper_;
};

namespace zolf {

inline _t_PDEElement& CheckedElement(const void* obj) {
  return static_cast<_t_PDEElement&>(CheckedElementObject(obj));
}

// The element's matrix as six doubles, for a function table's entry.
void PDEElementGetMatrixDouble(PDEElement element, double matrix[6]);

}  // namespace zolf
