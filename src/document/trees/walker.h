// A walk over a name tree that can be paused.
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "runtime/memory.h"

namespace zolf {

// It passes over what is left of a node once it meets a malformed or repeated kid there.
class PDNameTreeWalker : public KSAlloc {
 public:
  explicit PDNameTreeWalker(CosDict root);

  bool HasCurrent() const { return index_ < pairs_.size(); }
  // Null when there is no current entry.
  CosValue key() const { return pairs_[index_]; }
  CosValue value() const { return pairs_[index_ + 1]; }
  void Advance();

 private:
  struct Level {
    CosArray kids;
    int32_t next = 0;
  };

  bool Enter(CosDict node, bool is_root);
  void FindEntry();

  Vector<Level> levels_;
  CosObjSet visited_;
  CosArray pairs_;
  int32_t index_ = 0;
};

// The same for function tables. The caller destroys the walker; either output may be null.
PDNameTreeWalker* PDNameTreeWalkerCreate(CosObj root);
void PDNameTreeWalkerDestroy(PDNameTreeWalker* walker);
KSBool PDNameTreeWalkerHasCurrent(PDNameTreeWalker* walker);
void PDNameTreeWalkerGetCurrent(PDNameTreeWalker* walker, CosObj* key, CosObj* value);
void PDNameTreeWalkerAdvance(PDNameTreeWalker* walker);

}  // namespace zolf
