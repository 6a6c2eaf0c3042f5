// Adding pages to the page tree and taking them out. These keep the index and the page count right;
// page records, labels and notifications are left to the caller.
#pragma once

#include <cstdint>
#include <span>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "zolf/document.h"

namespace zolf {

// The first of the pages gets the number `position`, which is clamped to the document.
void PDPageTreeInsertPages(PDDoc doc, int32_t position, std::span<const CosObj> pages);
// Nodes that are left without pages go too. Returns the dictionaries that are no longer in the
// tree, which have lost their /Parent. A malformed tree raises before anything changes.
Vector<CosDict> PDPageTreeRemovePages(PDDoc doc, int32_t first, int32_t count);

// The attributes that a page has, be they its own or inherited.
class InheritedAttributes {
 public:
  explicit InheritedAttributes(CosDict page);

  CosValue resources() const { return resources_; }
  CosValue media_box() const { return media_box_; }
  // Gives a page of any document this rotation and these boxes, where it would have others.
  void ApplyGeometry(CosDict page) const;

 private:
  CosValue resources_;
  CosValue media_box_;
  CosValue crop_box_;
  int32_t rotation_;
};

// A direct array of `doc` with the numbers of a box of any document; US Letter for a malformed one.
CosArray CopyBox(CosDoc doc, CosValue box);

}  // namespace zolf
