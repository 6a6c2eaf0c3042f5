// The Compact Font Format's predefined data: its 391 standard strings, the Expert and Expert
// Subset charsets (as SIDs) and the Standard and Expert encodings (code to SID).
#pragma once

#include <cstdint>

namespace zolf {

#include "fontkit/generated/cff_tables.inc"

// The code that an encoding gives a SID, or 0.
int CffCodeOfSid(const uint16_t (&encoding)[256], int32_t sid);

}  // namespace zolf
