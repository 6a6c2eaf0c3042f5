// Reads the text of a CMap file or stream (ISO 32000-1, 9.7.5 and 9.10.3).
#pragma once

#include "cmap/cmap.h"
#include "runtime/containers.h"

namespace zolf {

// Only the mappings are read; the CMap's dictionary entries are passed over. Raises
// kErrCorruptCMap, or the lexer's error, for malformed text.
//
// `sample`, when given, receives as big-endian UTF-16 the single destinations beyond ASCII and the
// first destination of each range, until it is full. They hint at the script of a ToUnicode CMap's
// text.
//
// `parent`, when given, holds the mappings that the text's own replace, as "usecmap" would.
Ref<PDCMap> PDCMapParse(ByteSpan text, Bytes* sample = nullptr, const PDCMap* parent = nullptr,
                        CMapCodeBound bound = CMapCodeBound::kCodespaces);

}  // namespace zolf
