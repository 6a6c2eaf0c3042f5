// A set of points that finds the one nearest to a position. These are function-table entries.
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "runtime/hook.h"
#include "zolf/document.h"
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

// A place of a page's tagged content, and the structure element that owns it.
struct StructElementPoint {
  KSFixedPoint point;
  CosDict element;
};

// The points of the page's content that lies in marked content with an MCID, in content order:
// the centre of each text run's glyph boxes and of each other element's box. Raises what looking
// up a container's element raises. Connected at start-up.
inline Hook<Vector<StructElementPoint>(PDPage page)> collect_page_points_hook;

}  // namespace zolf
