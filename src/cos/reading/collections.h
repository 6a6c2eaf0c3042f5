// Object collections: the groups of objects that are written together into object streams.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "cos/objects/views.h"
#include "runtime/memory.h"
#include "zolf/cos_file.h"

namespace zolf {

class CollectionRec : public KSAlloc {
 public:
  explicit CollectionRec(uint32_t index) : index_(index) {}

  uint32_t index() const { return index_; }
  uint32_t size() const { return size_; }
  bool Contains(CosObj obj) const;
  // In the order of their handles.
  const Vector<CosObj>& Members();

  // Takes a live indirect object, unless it is in a collection already.
  void Add(CosObj obj);
  void Remove(CosObj obj);

  bool enumerating = false;
  // Once a save has moved the document onto the file that it wrote, the number of the first object
  // stream that this file holds for the collection (0 for none); until then the streams that the
  // collection was read from tell.
  std::optional<uint32_t> stream_in_file;

 private:
  const uint32_t index_;
  uint32_t size_ = 0;
  // Each object's record says whether it is still a member; Members() weeds out the others.
  Vector<CosObj> candidates_;
};

// By index. A collection is never removed.
const Vector<std::unique_ptr<CollectionRec>>& CollectionsOf(CosDoc doc);
// Whether any object is in a collection, or is a member of an object stream of the file that is not
// read yet and so will be.
bool CosDocHasCollectedObjects(CosDoc doc);

// The collection of an object stream and of all that extend one another with it.
CollectionRec& CosObjStmGetCollection(CosStream stream);
// Does nothing for an object that is in no collection.
void LeaveCollection(CosObj obj);
// The number of the first object stream that the document's file holds for the collection of
// `index`, or 0 when it holds none.
uint32_t FirstStreamOfCollection(CosDoc doc, uint32_t index);
// After a save whose file the document moves onto: the first stream that it wrote for each
// collection, by index. A full save rewrote every collection, an update only added to them.
void CosDocTakeCollectionStreams(CosDoc doc, const Vector<std::pair<uint32_t, uint32_t>>& written,
                                 bool full);

// Whether the object with that number exists and may go into an object stream.
bool CosObjMayBeCompressed(CosDoc doc, uint32_t number);
// Reads every compressed object, empties every collection and destroys the object streams, so that
// a full save writes none.
void CosDocExpandObjectStreams(CosDoc doc);

}  // namespace zolf
