// How far into a page's content each of its objects is first needed (ISO 32000-1, Table F.4).
#pragma once

#include "cos/objects/views.h"
#include "cos/writing/linearized/plan.h"
#include "linearization/planning/resource_scanner.h"

namespace zolf {

// Gives the references of the pages after the first, page by page in their order, their
// numerators, and sorts them by those. A shared resource that a page names but whose content does
// not use is still looked for in the content of the pages after it, until one of them gives its
// name to another resource. Content that cannot be decoded or read as content leaves the
// numerators of that page as they are, and the plan goes on; memory and file errors raise.
class SharedNumerators {
 public:
  // Puts each of the first page's objects in front of the piece of content that first needs it.
  // Of what the first page names, what `shared` holds is looked for on the pages after it.
  void OrderFirstPage(CosDict page, LinCollection& collection, const CosObjSet& shared);
  void SetNumerators(CosDict page, Vector<LinSORefRec>& references);

 private:
  PendingResources pending_;
};

}  // namespace zolf
