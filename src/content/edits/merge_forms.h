// Merging form XObjects, each placed by its own matrix, into one new form XObject.
#pragma once

#include <cstdint>

#include "zolf/cos.h"
#include "zolf/geometry.h"

namespace zolf {

// One form to merge. The entries are chained in the order in which the forms are painted.
struct PDMergeFormEntry {
  PDMergeFormEntry* next;  // null ends the list
  uint32_t reserved;       // callers' own; the merge does not read it
  CosObj form;             // the form XObject stream; a null object skips the entry
  KSFixedMatrix matrix;    // places the form in the merged form's space
};

// A new Flate-compressed form XObject of `doc` with the box `bbox`, drawing every form of the
// list clipped to its own BBox. The caller keeps the entries and the forms. A null object for an
// empty list and for any failure, which the raise observer hears of; nothing is raised.
CosObj PDMergeFormXObjects(CosDoc doc, KSFixedRect bbox, const PDMergeFormEntry* first);

}  // namespace zolf
