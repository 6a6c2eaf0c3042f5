// The descent of the element describers through forms, containers and groups, bounded by the
// element model's own nesting limit, and the way they record a failure.
#pragma once

#include <cstdint>

#include "zolf/base.h"
#include "zolf/cos.h"

namespace zolf::description {

// One level deeper for as long as it lives, unless the limit is reached.
class DescentGuard {
 public:
  DescentGuard();
  ~DescentGuard();
  DescentGuard(const DescentGuard&) = delete;
  DescentGuard& operator=(const DescentGuard&) = delete;
  bool Entered() const { return entered_; }
  // The first level of a descent.
  bool Outermost() const;

 private:
  bool entered_;
};

// An error record in the document's collector: `pattern` holds "%s" (the code's own message) and
// "%d" (the number).
void RecordFailure(CosDoc doc, KSErrorCode code, const char* pattern, int32_t number);

}  // namespace zolf::description
