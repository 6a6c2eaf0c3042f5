// An index over the page tree, which makes finding and numbering a page logarithmic however many
// kids a node has. It is built as far as look-ups reach, so that no other page is read.
#pragma once

#include <cstdint>
#include <optional>

#include "cos/objects/views.h"
#include "runtime/containers.h"

namespace zolf {

// How the pages under one node are spread over its kids.
class KidTable {
 public:
  struct Span {
    int32_t index;  // in /Kids
    int32_t first;  // the number of the kid's first page under the node
    int32_t end;
  };

  explicit KidTable(CosDict node);

  CosArray kids() const { return kids_; }
  // The kid that holds a page of the node. Raises if there is none.
  Span Locate(int32_t page);
  int32_t PagesBefore(int32_t index);
  std::optional<int32_t> IndexOf(CosValue kid);
  bool ListsTwice(CosValue kid);

  // These follow edits of kids that Locate has reached. Erase also removes them from /Kids.
  void Shrink(int32_t index, int32_t pages);
  void Erase(int32_t index, int32_t count);

 private:
  struct Place {
    int32_t rank;  // the index that the kid had when the places were gathered
    bool repeated;
  };

  void MeasureNextKid();
  const Place* FindPlace(CosValue kid);

  const CosArray kids_;
  Vector<int32_t> ends_;  // of the leading kids
  CosObjSet subtrees_;    // the nodes among those
  // Erasing kids changes the indexes of the others, but not the order of their ranks.
  CosObjMap<Place> places_;
  Vector<int32_t> ranks_;
};

class PageIndex {
 public:
  // Every use begins with this. It drops the index if the tree was edited behind its back.
  void Refresh(CosDoc doc);
  // Valid until the next Refresh or Forget.
  KidTable& Of(CosDict node);

  // An edit either updates or forgets the table of each node that it changes, and then accepts.
  void Forget(CosDict node) { tables_.erase(node); }
  void AcceptEdits(CosDoc doc);

 private:
  CosObjMap<KidTable> tables_;
  uint64_t known_changes_ = 0;
};

}  // namespace zolf
