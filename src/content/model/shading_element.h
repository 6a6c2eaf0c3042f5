// Shading elements, each one sh operator: a shading dictionary painted over the current clip, with
// its colour space and a box from its geometry; and patterns, which serve as the colour object of
// a Pattern colour.
#pragma once

#include "content/model/color_space.h"
#include "content/model/cos_object.h"
#include "content/model/graphic_element.h"
#include "zolf/content_objects.h"

struct _t_PDEShading : _t_PDEGraphicElement {
  static constexpr PDEType kType = kPDEShading;

  // Over the shading dictionary, drawn with `matrix`. Raises kErrBadParameter when ColorSpace is
  // neither a name nor an array.
  _t_PDEShading(CosObj shading, const double matrix[6]);

  PDEType GetType() const override { return kPDEShading; }
  const char* GetTypeName() const override { return "PDEShading"; }
  // Makes the colour space again from the new dictionary.
  void SetCosObj(CosObj obj, bool follow) override;
  bool EnumResources(ResourceProc proc, void* client_data) override;
  // Reaches the edges of the coordinate range where the shading extends that far; a clip bounds it.
  void GetBBox(KSFixedRect* box) override;
  void SetMatrix(const double matrix[6]) override;
  zolf::Ref<_t_PDEElement> Copy(uint32_t flags) override;
  bool IsAtRect(KSFixedRect rect) override;

  // Null for a copy.
  _t_PDEColorSpace* color_space() const { return space_.get(); }

 private:
  _t_PDEShading() = default;
  KSFixedRect CachedBox();

  zolf::Ref<_t_PDEColorSpace> space_;
};

struct _t_PDEPattern : _t_PDECosObj {
  static constexpr PDEType kType = kPDEPattern;
  using _t_PDECosObj::_t_PDECosObj;
  PDEType GetType() const override { return kPDEPattern; }
  const char* GetTypeName() const override { return "PDEPattern"; }
};

namespace zolf {

// The shading of `shading` with `matrix`; the caller owns one reference. Raises kErrBadParameter
// for a null pointer.
PDEShading PDEShadingCreateFromCosObjDouble(const CosObj* shading, const double matrix[6]);

}  // namespace zolf
