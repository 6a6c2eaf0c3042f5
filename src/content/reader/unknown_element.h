// An operator the reader does not know: it stays in the list, so that its place is kept, and the
// writer leaves it out.
#pragma once

#include <cstdint>

#include "content/model/element.h"

struct _t_PDEUnknown : _t_PDEElement {
  static constexpr PDEType kType = kPDEUnknown;

  explicit _t_PDEUnknown(KSAtom op) : op(op) {}

  PDEType GetType() const override { return kPDEUnknown; }
  const char* GetTypeName() const override { return "PDEUnknown"; }
  bool IsClipMember() const override { return true; }
  zolf::Ref<_t_PDEElement> Copy(uint32_t flags) override;

  // The operator's text, without a leading "/".
  const KSAtom op;
};
