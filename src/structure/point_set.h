// A set of points that finds the one nearest to a position. These are function-table entries.
#pragma once

#include <cstdint>

#include "zolf/geometry.h"

namespace zolf {

class CPointDataSet;

// The set calls the procedure when it is destroyed.
struct PDPointDataRec {
  KSFixedPoint point;
  void (*destroyProc)(void* client_data);
  void* clientData;
};

// Null records give an empty set; otherwise a count of 0 raises kErrBadParameter.
CPointDataSet* PDPointDataSetNew(const PDPointDataRec* records, uint64_t count);
// Of points that are equally near, the earliest. Raises kErrInternal for an empty set.
PDPointDataRec PDPointDataSetFindNearest(CPointDataSet* set, KSFixedPoint position);
void PDPointDataSetDestroy(CPointDataSet* set);

}  // namespace zolf
