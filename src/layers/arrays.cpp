/*
 * Walks, edits and builds the arrays that name groups. The editing functions change the array they
 * are given in place, while NewGroupArray makes a new one and checks each group against the
 * properties' document.
 */
#include "layers/arrays.h"

namespace zolf {

bool ForEachNestedArray(CosArray root, FunctionRef<bool(CosArray)> visit) {
  if (!root) return true;
  Vector<CosArray> found = {root};
  CosObjSet seen = {root};
  for (size_t next = 0; next < found.size(); ++next) {
    const CosArray array = found[next];
    if (!visit(array)) return false;
    // Inner arrays are gathered after the visit, so one that the visitor has just removed is not
    // walked. The index loop stays valid while `found` grows.
    for (const CosArray inner : array) {
      if (inner && seen.insert(inner).second) found.push_back(inner);
    }
  }
  return true;
}

void RemoveAll(CosArray array, CosValue element) {
  // Going backwards keeps a removal from shifting elements not yet looked at.
  for (int32_t i = array.size() - 1; i >= 0; --i) {
    if (array[i] == element) array.RemoveAt(i);
  }
}

void ReplaceAll(CosArray array, CosValue element, CosValue replacement) {
  for (int32_t i = 0; i < array.size(); ++i) {
    if (array[i] == element) array.Put(i, replacement);
  }
}

void AppendUnlessPresent(CosDict holder, KSAtom key, CosValue element) {
  const CosArray array = holder.EnsureArray(key);
  if (!array.IndexOf(element)) array.Append(element);
}

CosArray NewGroupArray(const OCProperties& properties, std::span<const PDOCG> groups) {
  if (groups.empty()) return {};
  const CosArray array = CosArray::New(properties.doc->cos);
  for (const PDOCG group : groups) array.Append(CheckedIn(properties, group).dict);
  return array;
}

}  // namespace zolf
