// Places in containers, noted now to be visited later with whatever they then hold.
#pragma once

#include "cos/objects/object_services.h"
#include "cos/objects/views.h"
#include "runtime/containers.h"

namespace zolf {

struct CosRecordedEntries {
  Map<CosObj, Vector<CosName>, CosObjLess> keys;
  Map<CosObj, Set<int32_t>, CosObjLess> indexes;
};

// Calls `visit(CosValue)` with the value at each place, those in dictionaries first.
template <typename Visit>
void CosVisitRecordedEntries(const CosRecordedEntries& recorded, Visit visit) {
  for (const auto& [dict, keys] : recorded.keys) {
    for (const CosName key : keys) visit(CosValue(CosDictGetKey(dict, CosValue::Name(key))));
  }
  for (const auto& [array, indexes] : recorded.indexes) {
    for (const int32_t index : indexes) visit(CosValue(CosArrayGet(array, index)));
  }
}

}  // namespace zolf
