// A fast walk over the indirect objects that can be reached from one object.
#pragma once

#include <algorithm>
#include <span>

#include "cos/objects/body_access.h"
#include "cos/objects/views.h"

namespace zolf {

inline bool IsWeakElement(const Stored& array, uint32_t index) {
  return array->Has(CosBody::kHasWeak) && CosArray(array.obj).IsWeak(static_cast<int32_t>(index));
}

// Calls `visit(member, weak)` for each member of a loaded container that is a stored object. A
// stream's /Length is left out: saving always writes it as a direct number.
template <typename Visit>
void ForEachStoredMember(CosObj container, Visit visit) {
  Stored found = FindRecord(container);
  const bool is_stream = found && found->type == kCosStream;
  if (is_stream) found = FindRecord(CosStream(container).Attributes());
  if (!found || (found->type != kCosDict && found->type != kCosArray)) return;

  // `visit` may call the host, which may change the container; hence the indexes.
  const HeldBody body(found.obj);
  for (uint32_t i = 0; i < body->size; ++i) {
    if (body->type == kCosArray) {
      const CosObj element = body->elements()[i];
      if (cos_handle::IsStored(element)) visit(element, IsWeakElement(found, i));
    } else {
      const DictEntry entry = body->entries()[i];
      if (cos_handle::IsStored(entry.value) && !(is_stream && entry.key() == atoms::Length)) {
        visit(CosObj{entry.value}, entry.weak());
      }
    }
  }
}

// Calls `enter(obj, weak)` for each reference met inside `containers` and what they lead to, depth
// first and without recursion; `weak` tells whether a weak reference lies on the way to it. The
// walk goes on inside the object, if it is loaded by then, when `enter` returns true. The
// containers themselves are not entered.
template <typename Enter>
void WalkObjectGraphInside(std::span<const CosObj> containers, Enter enter) {
  struct Pending {
    CosObj container;
    bool weak;
  };
  Vector<Pending> stack;
  for (auto it = containers.rbegin(); it != containers.rend(); ++it) stack.push_back({*it, false});
  while (!stack.empty()) {
    const Pending next = stack.back();
    stack.pop_back();
    ForEachStoredMember(next.container, [&](CosObj member, bool weak) {
      weak = weak || next.weak;
      if (!cos_handle::IsIndirect(member) || enter(member, weak)) stack.push_back({member, weak});
    });
  }
}

// The same from `root`, which is entered first.
template <typename Enter>
void WalkObjectGraph(CosObj root, Enter enter) {
  if (cos_handle::IsIndirect(root) && !enter(root, false)) return;
  WalkObjectGraphInside(std::span<const CosObj>(&root, 1), enter);
}

}  // namespace zolf
