// Reading cross-reference streams.
#pragma once

#include "cos/reading/file_cursor.h"
#include "cos/reading/xref_section.h"
#include "syntax/token_source.h"

namespace zolf {

// Reads the dictionary of the stream object at the source's position and steps over its data.
void ReadXrefStreamLayout(CosTokenSource& source, XrefSection& stream);

// The bytes of the entries. There are too few if the data is damaged.
Bytes DecodeXrefStream(FileCursor& input, const XrefSection& stream);

void WalkXrefStream(FileCursor& input, const XrefSection& stream, const XrefEntryHandler& handler);

}  // namespace zolf
