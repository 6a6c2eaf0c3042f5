// The state of one insertion or replacement of pages, shared by all its steps.
#pragma once

#include <cstdint>
#include <utility>

#include "cos/objects/views.h"
#include "document/pages/page_tree.h"
#include "runtime/containers.h"
#include "zolf/document.h"

namespace zolf {

// Everything is copied through one map, so that what the source shares the copies share too. The
// two documents may be the same.
class MergeRecord {
 public:
  MergeRecord(PDDoc to, PDDoc from, PageRange from_pages, int32_t to_first);

  // The copy of a value of the source, with all that it refers to. Pages are never copied along:
  // a reference to one is null until the page is copied and ResolvePageReferences has run.
  CosValue Copy(CosValue value);
  // A new indirect copy of a page dictionary, without /Parent. Raises if it is no page.
  CosDict CopyPage(CosDict page);
  // Null for an object that has not been copied.
  CosValue FindCopy(CosValue source_object) const;
  // From now on, references to `source_object` lead to `copy`.
  void RecordCopy(CosValue source_object, CosValue copy) { copies_[source_object] = copy; }
  void ResolvePageReferences();

  const PDDoc destination;
  const PDDoc source;
  const bool destination_was_empty;
  // As they were numbered before the insertion; the range ends at the last page that was copied.
  PageRange source_pages;
  const int32_t first_page;  // of the copies
  Vector<CosObj> pages;      // the copies, in order
  bool whole_document = false;
  bool appends_whole_document = false;

  CosDict copied_outline;
  // Each copied bookmark that had a structure element, with that element of the source.
  Vector<std::pair<CosDict, CosDict>> bookmark_elements;

 private:
  // A place in a copy where a reference to a page belongs.
  struct PageReference {
    CosValue container;
    CosValue key;  // null in an array
    int32_t position;
    CosValue source_page;
  };

  CosValue CopyGuided(CosValue value);
  uint32_t Decide(CosValue object, CosValue container, CosValue key, CosObj* replacement) const;
  void NotePageReference(CosValue copy, CosValue container, CosValue key, int32_t position);

  CosObjMap<CosValue> copies_;
  Vector<PageReference> page_references_;
  CosDict page_in_hand_;
};

// Raises unless pages of `source` may be copied into `doc`: for the source's security and version,
// and for the space that temporary files may take.
void CheckMergeSource(PDDoc doc, PDDoc source);
void CheckTemporarySpace(PDDoc source, int32_t page_count);

}  // namespace zolf
