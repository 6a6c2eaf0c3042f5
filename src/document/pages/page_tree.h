// Reading the page tree (ISO 32000-1, 7.7.3). Malformed trees raise kErrBadPageTreeNode.
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "zolf/page.h"

namespace zolf {

// Whatever has no /Kids is a page, even if it is damaged or no dictionary.
bool PDPageTreeIsLeaf(CosValue node);
// The pages under a node, or 1 for a page. Repairs a count that is missing or 0.
int32_t PDPageTreeCountPages(CosValue node);
// Recounts a node's whole subtree and mends its /Type and /Parent entries. Returns the count.
int32_t PDPageTreeRepairCounts(CosDict node);

// One step on the way down: `node` has the next at `index` of its /Kids.
struct PageTreeStep {
  CosDict node;
  int32_t index;
};
// The page of a number, and the way to it if `path` is given.
CosValue PDPageTreeFindPage(PDDoc doc, int32_t number, Vector<PageTreeStep>* path = nullptr);
// The dictionary of a page. A number outside the document raises kErrBadParameter. A page that
// cannot be found gives null, unless page errors are strict.
CosDict PDPageTreeGetPageObj(PDDoc doc, int32_t number);
// By the /Parent entries; -1 for an object that has none.
int32_t PDPageTreeIndexOfPage(CosDict page);

// The value of the nearest of `node` and its ancestors that has the key, or null (7.7.3.4).
CosValue PDGetInheritedAttr(CosDict node, KSAtom key);

struct PageRange {
  int32_t count() const { return last - first + 1; }

  int32_t first;
  int32_t last;
};
// Resolves kPDAllPages for `first` and kPDLastPage for `last`. Raises kErrBadParameter unless the
// range has pages and lies within the document.
PageRange PDDocCheckPageRange(PDDoc doc, int32_t first, int32_t last);

}  // namespace zolf
