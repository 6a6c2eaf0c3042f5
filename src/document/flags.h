// A document's whole flag word: the flags of zolf/document.h and the library's own.
#pragma once

#include <cstdint>

#include "runtime/no_copy.h"
#include "zolf/document.h"

namespace zolf {

inline constexpr uint32_t kPDDocIgnoresRemovals = 0x200000;
inline constexpr uint32_t kPDDocContentWasRemoved = 0x400000;
inline constexpr uint32_t kPDDocStripsMetadata = 0x800000;
inline constexpr uint32_t kPDDocWasRolledBack = 0x1000000;

// As the public three, but they also see the flags above.
uint32_t PDDocGetAllFlags(PDDoc doc);
void PDDocSetAllFlags(PDDoc doc, uint32_t flags);
void PDDocClearAllFlags(PDDoc doc, uint32_t flags);

// To be called when pages, annotations or texts are removed or replaced.
void NoteContentRemoved(PDDoc doc);

// While one exists, changes to the objects do not make an unchanged document count as changed.
class IncidentalChange : NoCopy {
 public:
  explicit IncidentalChange(CosDoc doc);
  ~IncidentalChange();

 private:
  const CosDoc doc_;
  const bool was_dirty_;
};

}  // namespace zolf
