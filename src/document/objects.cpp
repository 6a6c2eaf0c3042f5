/*
 * Moves the contents of a direct array or dictionary into a new indirect one, so that several
 * containers can refer to it.
 */
#include "document/objects.h"

namespace zolf {

CosValue MakeIndirect(CosValue container) {
  if (container.IsIndirect()) return container;
  if (const CosArray array = container.AsArray()) {
    const CosArray indirect = CosArray::New(array.Doc(), CosKind::kIndirect);
    // Taken before the resize, which empties the array they come from.
    const Vector<CosObj> elements(array.begin(), array.end());
    array.Resize(0);
    indirect.InsertRange(0, elements);
    return indirect;
  }
  const CosDict dict = container;
  const CosDict indirect = CosDict::New(dict.Doc(), CosKind::kIndirect);
  for (const CosEntry& entry : dict.Entries()) {
    dict.Remove(entry.key);
    indirect.Put(entry.key, entry.value);
  }
  return indirect;
}

}  // namespace zolf
