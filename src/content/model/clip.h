// A clip: the paths and texts, perhaps in containers and between markers, whose intersection
// clips the elements that share it.
#pragma once

#include <cstdint>

#include "content/model/element.h"
#include "runtime/containers.h"
#include "zolf/content_elements.h"

struct _t_PDEClip : _t_PDEObject {
  static constexpr PDEType kType = kPDEClip;

  PDEType GetType() const override { return kPDEClip; }
  const char* GetTypeName() const override { return "PDEClip"; }
  void Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) override;
  bool EnumResources(ResourceProc proc, void* client_data) override;

  int32_t size() const { return static_cast<int32_t>(elements_.size()); }
  _t_PDEElement* Get(int32_t index) const;
  // Raises kErrPDEWrongType, and changes nothing, for an element that may not clip.
  void Insert(int32_t index, _t_PDEElement* element);
  void RemoveRange(int32_t index, int32_t count);
  // Deep: copies of the elements, with the default graphics state and no clip. Shallow: the same
  // elements.
  zolf::Ref<_t_PDEClip> Copy(bool deep) const;
  // Every element reached but places.
  bool FlattenedEnum(_t_PDEElement::ElementProc proc) const;
  bool AllPaths() const;

  // Set once the reader has given the clip out, so that it copies the clip before changing it.
  bool shared = false;

 private:
  zolf::Deque<zolf::Ref<_t_PDEElement>> elements_;
};
