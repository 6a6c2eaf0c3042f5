// A walk over everything that can be reached from an object, without recursion.
#pragma once

#include <cstdint>

#include "cos/objects/views.h"

namespace zolf {

class CosGraphWalker {
 public:
  enum Flag : uint32_t {
    kSkipWeak = 0x02,   // weak members are opened, but not visited
    kEveryTime = 0x04,  // visit an object each time it is reached, not just the first
    kVisitDirect = 0x08,
    kVisitIndirect = 0x10,
    kOnlyLoaded = 0x20,  // pass over indirect objects that are stale or still in the file
  };

  virtual ~CosGraphWalker() = default;

  // Opens each container once. The root is visited only if the walk comes back to it. Returns false
  // if a visit did.
  bool Walk(CosObj root, uint32_t flags);

 protected:
  // `owner` is the nearest indirect object on the way from the root, the root apart, and `count`
  // how often the object has now been reached. False ends the walk.
  virtual bool Visit(CosObj object, CosObj container, CosObj key, CosObj owner, bool weak,
                     uint32_t count) = 0;
};

}  // namespace zolf
