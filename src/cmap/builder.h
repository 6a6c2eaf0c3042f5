// Collects the entries of a CMap and compiles them.
#pragma once

#include <cstdint>

#include "cmap/cmap.h"
#include "cmap/range_table.h"
#include "runtime/containers.h"

namespace zolf {

// An entry replaces earlier ones for the codes that they share. Adding raises kErrCorruptCMap when
// there are too many entries, or when a range over several rows ends its rows before they begin.
class CMapBuilder {
 public:
  // The font number of the entries that follow.
  void SetFont(uint8_t font) { font_ = font; }
  void SetCodeBound(CMapCodeBound bound) { bound_ = bound; }

  void AddCodespace(const CodeRange& codes);
  void AddCIDs(const CodeRange& codes, uint32_t first_cid);
  // Every code of the range gets the same CID.
  void AddNotdef(const CodeRange& codes, uint32_t cid);
  // A destination of up to four bytes is a character code, a longer one a string.
  void AddDestinations(const CodeRange& codes, ByteSpan first_destination);
  // A range of another CMap, with that CMap's string store.
  void AddCopy(CMapRange range, ByteSpan strings);

  Ref<PDCMap> Compile() &&;
  bool has_mappings() const { return !mappings_.empty(); }
  // In the order in which they were added; a later range holds over an earlier one.
  const Vector<CMapRange>& mappings() const { return mappings_; }

 private:
  void Add(CMapRange range);

  Vector<CodeRange> codespaces_;
  Vector<CMapRange> mappings_;
  Vector<CMapRange> notdefs_;
  Bytes strings_;
  uint8_t font_ = 0;
  CMapCodeBound bound_ = CMapCodeBound::kCodespaces;
};

}  // namespace zolf
