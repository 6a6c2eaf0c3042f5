// Rebuilding the cross-reference data of a damaged file by scanning it from end to end.
#pragma once

#include "cos/reading/document_file.h"
#include "cos/reading/file_context.h"

namespace zolf {

// Fills a context that has read its header and nothing else. Raises if no trailer can be had.
void CosRepairScanFile(CosFileContext& context, RepairOption option);

}  // namespace zolf
