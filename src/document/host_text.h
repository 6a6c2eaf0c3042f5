// Host text as PDF text strings, beyond zolf/host_text.h.
#pragma once

#include <cstdint>

#include "zolf/host_text.h"

namespace zolf {

// Writes UTF-16 with a byte-order mark if that is asked for or the host's encoding is not the
// Western one, and otherwise PDFDocEncoding. Returns the bytes written or, if `out` is null,
// needed.
int32_t PDXlateHostToPDText(KSBool unicode, const char* in, int32_t length, char* out,
                            int32_t size);
// The same for text of any encoding, and terminated if there is room.
int32_t PDXlateEncodedToPDText(KSHostEncoding encoding, const char* in, int32_t length, char* out,
                               int32_t size);

}  // namespace zolf
