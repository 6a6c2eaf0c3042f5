// What a form inherits of the graphics state, so that a port may reuse one drawing of the form for
// as long as that stays the same.
#pragma once

#include "render/interpreter/graphics_state.h"

namespace zolf {

// It is good for the drawing in which it was taken. Resources are compared by identity, which the
// references that it holds keep unique.
class GStateSnapshot {
 public:
  explicit GStateSnapshot(IEGStateRec state) : state_(std::move(state)) {}

  // Where the form is placed plays no part, but its scale and rotation do.
  bool Matches(const IEGStateRec& state) const;
  const vexel::Matrix& ctm() const { return state_.ctm; }

 private:
  const IEGStateRec state_;
};

}  // namespace zolf
