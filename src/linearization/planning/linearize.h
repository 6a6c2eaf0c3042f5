// Preparing a document to be saved as a linearized file (ISO 32000-1, Annex F).
#pragma once

#include <cstdint>

#include "cos/writing/save.h"
#include "zolf/save.h"

namespace zolf {

// Plans the file and makes the request write it. The pages are made self-contained, dead
// destinations are removed and the first page's content is cut into pieces; these changes stay
// even if the save fails.
void PDDocBuildLinearizationPlan(PDDoc doc, const PDDocSaveParams& params, CosSaveRequest& request);

// While the flag is not 0, a linearized save leaves the first page's content whole.
uint16_t PDDocGetClientFlag(PDDoc doc);
void PDDocSetClientFlag(PDDoc doc, uint16_t flag);

}  // namespace zolf
