// The chain of cross-reference sections, from the last "startxref" along /Prev.
#pragma once

#include "cos/reading/file_cursor.h"
#include "cos/reading/xref_section.h"

namespace zolf {

// Newest first.
using XrefChain = Vector<XrefSection>;

// The end-of-file marker in the file's last kilobyte, if it is well formed and names a position
// inside the file.
std::optional<EOFSectionRec> FindLastEndMarker(FileCursor& input);

// Reads the layout and trailer of every section. Raises if one is malformed or the chain loops.
// With `repair_numbering`, a lone table whose only subsection starts past 0 is taken to start at 0,
// as many producers meant it.
XrefChain ReadXrefChain(FileCursor& input, const EOFSectionRec& last_marker,
                        bool repair_numbering = true);

// The one section at `offset`, without those that it names as older.
XrefSection ReadLoneXrefSection(FileCursor& input, uint64_t offset);

// The highest object number that the sections list.
uint32_t HighestListed(std::span<const XrefSection> sections);

// Hands over every entry of a section and of its hybrid stream. Where both list a number, the
// entry that counts comes first.
void WalkEntries(FileCursor& input, const XrefSection& section, const XrefEntryHandler& handler);

}  // namespace zolf
