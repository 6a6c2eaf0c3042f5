// What the object core asks of the file behind a document. cos/reading/ answers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "cos/objects/cipher.h"
#include "runtime/memory.h"
#include "syntax/parsed_object.h"
#include "zolf/cos.h"

namespace zolf {

// Where an object stands in the file that it was read from or last saved to.
struct CosFilePlace {
  uint64_t offset = 0;  // counted from the header
  uint64_t length = 0;  // only if it was asked for
  CosObj object_stream = 0;
};

class CosBacking : public KSAlloc {
 public:
  virtual ~CosBacking() = default;

  // Reads an unread object and gives it its value through cos/objects/loading.h. Leaving it unread
  // makes it null; after a raise it stays unread. The core refuses cycles and deep nesting.
  virtual void Load(CosObj obj) = 0;
  // Whether an object that a load left unread still names anything. One that does not is freed,
  // and its handle is stale from then on.
  virtual bool Provides(CosObj /*obj*/) { return true; }
  // An indirect object is about to be freed, and nothing can prevent that now: forget its number
  // and take it out of its collection.
  virtual void WillFree(CosObj obj) = 0;

  // The number of a live indirect object; one that has none is given one.
  virtual FileObjNumAndGen AssignNumber(CosObj obj) = 0;
  // The same without giving any: number 0 if it has none.
  virtual FileObjNumAndGen NumberOf(CosObj obj) = 0;
  // Whether the number was taken by a reference that the file holds no object for.
  virtual bool IsUnanswered(uint32_t /*number*/) { return false; }
  // Null if no object has that number.
  virtual CosObj ObjectNumbered(uint32_t number) = 0;
  // Makes sure that every object of the file has been declared.
  virtual void DeclareAll() = 0;
  // The size of the numbering, as a cross-reference table's Size gives it: one past the highest
  // number, counting as numbered the `unnumbered` live objects that have no number yet.
  virtual uint64_t NumberingSize(uint64_t unnumbered) = 0;
  // How many live objects have a number.
  virtual uint64_t NumberedCount() = 0;

  // Nothing for an object that is not in the file.
  virtual std::optional<CosFilePlace> PlaceOf(CosObj obj, bool with_length) = 0;
  // Whether an incremental save must write a loaded object that has this change stamp.
  virtual bool NeedsSaving(CosObj obj, uint64_t change_stamp) = 0;

  // Null for a document that was made in memory and never saved.
  virtual KSFile File() const = 0;
  // What the file's header declares (or the header of an update file laid over it), as a packed
  // version; and the least version that its structure needs, which is 1.5 if its newest
  // cross-reference section is a stream and 1.0 otherwise.
  virtual uint32_t HeaderVersion() const = 0;
  virtual uint32_t MinimumVersion() const = 0;

  // The file's encryption.
  CosCryptParams crypt;
};

// A backing that has no file yet. Defined in cos/reading/.
std::unique_ptr<CosBacking> NewCosBacking(CosDoc doc);

}  // namespace zolf
