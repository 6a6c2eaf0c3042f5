#include "document/trees/walker.h"

#include "runtime/atoms.h"

namespace zolf {

PDNameTreeWalker::PDNameTreeWalker(CosDict root) {
  Enter(root, /*is_root=*/true);
  FindEntry();
}

void PDNameTreeWalker::Advance() {
  if (HasCurrent()) index_ += 2;
  FindEntry();
}

bool PDNameTreeWalker::Enter(CosDict node, bool is_root) {
  const CosArray pairs = node.FindArray(atoms::Names);
  const CosArray kids = node.FindArray(atoms::Kids);
  const bool is_leaf = pairs && pairs.size() % 2 == 0;
  const bool has_limits = node.FindArray(atoms::Limits).size() == 2;
  if (has_limits == is_root || is_leaf == kids.IsArray() || !visited_.insert(node).second)
    return false;
  if (is_leaf) {
    pairs_ = pairs;
    index_ = 0;
  } else {
    levels_.push_back({kids});
  }
  return true;
}

void PDNameTreeWalker::FindEntry() {
  while (!HasCurrent() && !levels_.empty()) {
    Level& level = levels_.back();
    if (!Enter(level.kids[level.next++], /*is_root=*/false)) levels_.pop_back();
  }
}

PDNameTreeWalker* PDNameTreeWalkerCreate(CosObj root) { return new PDNameTreeWalker(root); }

void PDNameTreeWalkerDestroy(PDNameTreeWalker* walker) { delete walker; }

KSBool PDNameTreeWalkerHasCurrent(PDNameTreeWalker* walker) { return walker->HasCurrent(); }

void PDNameTreeWalkerGetCurrent(PDNameTreeWalker* walker, CosObj* key, CosObj* value) {
  if (key) *key = walker->key();
  if (value) *value = walker->value();
}

void PDNameTreeWalkerAdvance(PDNameTreeWalker* walker) { walker->Advance(); }

}  // namespace zolf
