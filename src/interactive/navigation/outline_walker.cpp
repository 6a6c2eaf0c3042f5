#include "document/objects.h"
#include "interactive/navigation/outline.h"
#include "runtime/atoms.h"

namespace zolf {

bool OutlineWalker::Next() {
  if (path_.empty()) return Enter(root_);
  if (!leaving_) {
    const bool may_descend = max_depth_ == kPDBookmarkAnyDepth || std::ssize(path_) <= max_depth_;
    if (!may_descend || !Enter(item().Get(atoms::First))) leaving_ = true;
    return true;
  }
  const CosDict left = item();
  path_.pop_back();
  if (path_.empty()) return false;
  Enter(left.Get(atoms::Next));
  return true;
}

bool OutlineWalker::Enter(CosValue item) {
  if (!ReadableDict(item) || !seen_.insert(item).second) return false;
  path_.push_back(item);
  leaving_ = false;
  return true;
}

}  // namespace zolf
