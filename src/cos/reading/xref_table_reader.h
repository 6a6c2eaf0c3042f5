// Reading classic cross-reference tables.
#pragma once

#include "cos/reading/xref_section.h"
#include "syntax/token_source.h"

namespace zolf {

inline constexpr uint32_t kXrefTableEntrySize = 20;

// Reads the subsection headers and the trailer of the table at the source's position, stepping
// over the entries.
void ReadXrefTableLayout(CosTokenSource& source, XrefSection& table);

// The first subsection of the table at the source's position, from the lines that open it alone.
XrefSubsection ReadXrefTableHeader(CosTokenSource& source);

// Hands over `count` entries of a subsection, from its entry `skip` on.
void WalkXrefSubsection(ByteCursor& input, const XrefSubsection& subsection, uint32_t skip,
                        uint32_t count, const XrefEntryHandler& handler);

}  // namespace zolf
