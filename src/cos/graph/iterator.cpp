#include "cos/graph/iterator.h"

#include "cos/objects/names.h"

namespace zolf {

void CosObjReusableIterator::Reset(CosValue container) {
  container_ = container;
  index_ = 0;
  entries_.reset();
  if (const CosDict dict = container) entries_ = dict.begin();
}

bool CosObjReusableIterator::Next(CosObj* key, CosObj* value, bool* weak) {
  if (entries_ && *entries_ != std::default_sentinel) {
    const CosEntry entry = **entries_;
    if (key) *key = NameObjectOfKey(entry.key);
    if (value) *value = entry.value;
    if (weak) *weak = CosDict(container_).IsWeak(entry.key);
    ++*entries_;
    return true;
  }
  const CosArray array = container_;
  if (index_ < array.size()) {
    if (key) *key = CosValue::Int(index_);
    if (value) *value = array[index_];
    if (weak) *weak = array.IsWeak(index_);
    ++index_;
    return true;
  }
  Reset({});
  return false;
}

}  // namespace zolf
