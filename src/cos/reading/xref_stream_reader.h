// Reading cross-reference streams.
#pragma once

#include <array>

#include "cos/reading/file_cursor.h"
#include "cos/reading/xref_section.h"
#include "syntax/token_source.h"

namespace zolf {

// Reads the dictionary of the stream object at the source's position and steps over its data.
void ReadXrefStreamLayout(CosTokenSource& source, XrefSection& stream);

// The bytes of one entry, as the stream's /W gives them.
uint32_t XrefStreamEntrySize(Obj dict);

// The bytes of the entries. There are too few if the data is damaged.
Bytes DecodeXrefStream(FileCursor& input, const XrefSection& stream);

void WalkXrefStream(FileCursor& input, const XrefSection& stream, const XrefEntryHandler& handler);

// A stream's entries, decoded once, to be handed over a run at a time and in any order.
class XrefStreamEntries {
 public:
  // Raises as WalkXrefStream does.
  XrefStreamEntries(FileCursor& input, const XrefSection& stream);

  const Vector<XrefSubsection>& subsections() const { return subsections_; }
  uint64_t count() const { return count_; }
  // Hands over `count` entries from the `skip`th on, counting across the subsections.
  void Walk(uint64_t skip, uint64_t count, const XrefEntryHandler& handler) const;

 private:
  std::array<uint32_t, 3> widths_;
  Vector<XrefSubsection> subsections_;
  uint64_t count_;
  Bytes data_;
};

}  // namespace zolf
