// Reading object streams (ISO 32000-1, 7.5.7).
#pragma once

#include <cstdint>

namespace zolf {

class CosFileContext;
struct InfoForObjInFile;

// Reads every unread member of the object stream that holds `wanted`, so that it is decoded only
// once, and puts them into its collection. Raises if it is `wanted` that cannot be read.
void CosObjStmLoadAll(CosFileContext& context, const InfoForObjInFile& wanted);

// For a repair: enters the members of an object stream, except those that the file defines again
// further on.
void IndexObjectStream(CosFileContext& context, uint32_t stream_number);

}  // namespace zolf
