// Making and freeing records, and binding direct objects to their containers.
#pragma once

#include "cos/objects/body_access.h"

namespace zolf {

// A blank record. It trims first, and raises kErrBadParameter without a document.
Stored NewRecord(CosDoc doc, bool indirect, uint8_t type);
// The same with room for `capacity` members. An indirect one is stamped as new.
Stored NewObject(CosDoc doc, bool indirect, CosType type, uint32_t capacity = 0);
Stored NewString(CosDoc doc, bool indirect, std::string_view bytes);

// Frees an object with its direct contents. Raises, before anyone hears of it, if the object is
// held or acquired; contents that are just leave it.
void FreeObject(Stored object);
// Frees the direct contents of a loaded object in the same way, and leaves its record blank.
void ClearObject(Stored object);
// Frees a record's own memory, without a look at its members.
void FreeOwnMemory(CosDoc doc, CosBody& body) noexcept;

// Raises unless `value` may be put in `container`. The document then counts as a user of a name or
// integer that is kept in the thread's tables.
void CheckBindable(CosObj value, Stored container);
// Records the container of a direct object, null for none; does nothing to other objects.
void SetContainer(CosDoc doc, CosObj value, CosObj container) noexcept;

// The record of a container that is about to change. It trims first, since the change may grow it.
Stored ExpectForChange(CosObj obj, CosType type);

}  // namespace zolf
