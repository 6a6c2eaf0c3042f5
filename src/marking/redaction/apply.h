// Applying redaction, as the function tables give it to clients.
#pragma once

#include "zolf/redaction.h"

namespace zolf::redaction {

// RedactApplyParams for clients: like RedactApply it asks for the right to change pages
// (kErrNotPermitted) and refuses a document that may only be saved incrementally (kErrInternal),
// both before any change.
KSBool ApplyParamsForClients(PDDoc doc, RedactRegionDesc* descs, uint32_t count,
                             RedactProgressRec* progress, KSText progress_text);

}  // namespace zolf::redaction
