// Reading the kids of structure elements (ISO 32000-1, 14.7.2 and 14.7.4).
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/hook.h"
#include "structure/handles.h"
#include "structure/multi_value.h"

namespace zolf {

inline MultiValue KidsOf(CosDict parent) { return {parent, atoms::K}; }

// One value of a parent's /K. What does not apply, or is missing, is null.
struct Kid {
  enum Kind { kMalformed, kElement, kMarkedContent, kObject };

  Kid(CosDict parent, CosValue entry);

  // What has the parent array of marked content.
  CosDict owner() const { return stream ? stream : page; }

  Kind kind = kMalformed;
  CosDict dict;  // the element or the reference
  CosDict page;  // its own, or else the parent's
  std::optional<int32_t> mcid;
  CosDict stream;
  CosValue object;
};

// The page-content container of marked content `mcid` on the page, or in the stream's content
// where the page draws it; null when there is none. Connected at start-up.
inline Hook<void*(CosDict page, CosDict stream, int32_t mcid)> marked_container_hook;

enum class WalkStep { kGoOn, kSkipKids, kStop };

// Visits the kids at any depth in document order, each element once. Returns false if stopped.
bool WalkKids(CosDict top, FunctionRef<WalkStep(CosDict parent, const Kid& kid)> visit);

// The page of an element's first content, or null.
CosDict FirstPageOfElement(CosDict element);

}  // namespace zolf
