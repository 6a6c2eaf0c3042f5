// Reading and writing the widths of CID fonts for font-subset merging.
#pragma once

#include <array>
#include <cstdint>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "zolf/atom.h"

namespace zolf::merging {

// 16.16 fixed widths by CID, in ascending CID order. A table keeps the first value met for a CID.
using WidthTable = Map<uint16_t, int32_t>;
using VerticalTable = Map<uint16_t, std::array<int32_t, 3>>;  // w1y, vx, vy

// Raise kErrBadFontWidths for an entry that is not an array or whose groups are malformed.
void ReadWidths(CosValue w, WidthTable& table);
void ReadVerticalWidths(CosValue w2, VerticalTable& table);

// The CID widths of one width entry of CID fonts, W or W2, as the merge reads them.
struct MergeWidthTable {
  KSAtom key;
  WidthTable widths;       // W
  VerticalTable vertical;  // W2
};
MergeWidthTable PDFontNewMergeWidthTable(KSAtom key);
// Adds the font's entry under the table's key, keeping what the table has for a CID. False when
// the dictionary is null or has no such entry. Raises kErrBadFontWidths as the readers above.
bool PDFontReadMergeWidths(CosDict font, KSAtom key, MergeWidthTable& table);

// New direct W and W2 arrays.
CosArray PDMFBuildCIDWidthArray(CosDoc doc, const WidthTable& table);
CosArray PDMFBuildCIDWidthArray(CosDoc doc, const VerticalTable& table);

}  // namespace zolf::merging
