// Meeting structure elements as often as their parents list them, within bounds: a kid listed
// twice is met twice, an element inside itself is not entered again, and a tree that lists its kids
// over and over, level upon level, is refused.
#pragma once

#include <cstddef>

#include "cos/objects/views.h"

namespace zolf {

class Listings {
 public:
  // Counts a meeting with the element. Raises kErrTooComplex once more than
  // limits::kModelTreeRepeats meetings have been with elements met before.
  void Meet(CosDict element);

  // Marks the element as one whose kids are being walked. False, when it already is one, for a
  // cycle: its kids are then not walked again.
  bool Enter(CosDict element) { return inside_.insert(element).second; }
  void Leave(CosDict element) { inside_.erase(element); }

 private:
  CosObjSet inside_;
  CosObjSet met_;
  size_t repeats_ = 0;
};

}  // namespace zolf
