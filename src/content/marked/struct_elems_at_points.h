// Finding the structure element whose tagged content lies nearest a point of a page, and the
// structure elements near a page's annotations.
#pragma once

#include <cstdint>

#include "zolf/annot.h"
#include "zolf/structure.h"

namespace zolf {

// Called with (annotation, structure element or a null object, -1, client data); zero stops.
using PDAnnotStructElemProc = KSBool (*)(PDAnnot annot, PDSElement element, int32_t index,
                                         void* client_data);

// The structure element that owns the page's tagged content nearest to (x, y), or a null object
// when the page has none. The points of a page are kept in a cache of the thread for the last
// few pages, until the document next changes.
PDSElement PDPageFindStructElemAtPoint(PDPage page, KSFixed x, KSFixed y);

// For each annotation of the page but pop-ups, replies to another annotation and those whose
// StructParent is a dictionary, calls `proc` with the nearest structure element to the centre of
// its rectangle that is no Annot element (an Annot's first ancestor of another type), while
// `proc` answers non-zero. Nothing for a document without a structure tree.
void PDPageEnumAnnotStructElems(PDPage page, PDAnnotStructElemProc proc, void* client_data);

}  // namespace zolf
