/*
 * Walks the /K entries below an element with an explicit stack and repoints the marked-content
 * references that name the old stream.
 */
#include "structure/replace_stream.h"

#include "cos/objects/views.h"
#include "runtime/atoms.h"

namespace zolf {

void PDSElementReplaceMCRStream(CosObj element, CosObj old_stream, CosObj new_stream) {
  Vector<CosValue> pending = {element};
  CosObjSet visited;
  while (!pending.empty()) {
    const CosValue node = pending.back();
    pending.pop_back();
    // An object reached twice is skipped, so a loop of /K links cannot keep the walk going.
    if (!visited.insert(node).second) continue;
    for (const CosValue kid : CosArray(node)) pending.push_back(kid);
    const CosDict dict = node;
    if (dict.Has(atoms::K)) pending.push_back(dict.Get(atoms::K));
    if (dict.HasName(atoms::Type, atoms::MCR) && dict.Get(atoms::Stm).handle() == old_stream) {
      dict.Put(atoms::Stm, new_stream);
    }
  }
}

}  // namespace zolf
