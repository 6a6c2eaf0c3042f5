#include "content/reader/unknown_element.h"

#include "runtime/error.h"
#include "zolf/content_elements.h"

using namespace zolf;

Ref<_t_PDEElement> _t_PDEUnknown::Copy(uint32_t) {
  // A new element part, as a place's copy has: no clip and the empty box.
  return MakeRef<_t_PDEUnknown>(op);
}

KSAtom PDEUnknownGetOpName(PDEUnknown element) {
  return Guard([&] { return CheckedAs<_t_PDEUnknown>(element).op; });
}
