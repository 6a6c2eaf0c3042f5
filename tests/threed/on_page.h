// Test fixtures' annotations on a page: a 3D annotation that no page holds has no scene.
#pragma once

#include <vector>

#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "zolf/annot.h"
#include "zolf/page.h"
#include "zolf/page_edit.h"

namespace zolf::threed {

// Adds the annotation (with a Rect, when it has none) to the document's first page, made when there
// is none, and names the page in its P.
inline CosDict PutOnPage(PDDoc doc, CosDict annot) {
  if (PDDocGetNumPages(doc) == 0) {
    PDPageRelease(PDDocCreatePage(doc, -1, KSFixedRect{0, 792 << 16, 612 << 16, 0}));
  }
  if (!annot.Has(atoms::Rect)) {
    annot.Put(atoms::Rect, CosArray::NewNumbers(annot.Doc(), std::vector<double>{0, 0, 100, 100}));
  }
  const PDPage page = PDDocAcquirePage(doc, 0);
  PDPageAddAnnot(page, kPDAnnotAtEnd, annot);
  annot.Put(atoms::P, PDPageGetCosObj(page));
  PDPageRelease(page);
  return annot;
}

}  // namespace zolf::threed
