// Reading object streams (ISO 32000-1, 7.5.7).
#pragma once

#include <cstdint>

#include "zolf/cos.h"

namespace zolf {

class CosFileContext;
struct InfoForObjInFile;

// Reads every unread member of the object stream that holds `wanted`, so that it is decoded only
// once, and puts them into its collection. Raises if it is `wanted` that cannot be read.
void CosObjStmLoadAll(CosFileContext& context, const InfoForObjInFile& wanted);

// For a repair: enters the members of an object stream, except those that the file defines again
// further on.
void IndexObjectStream(CosFileContext& context, uint32_t stream_number);

// Reads the object streams of unread members ahead on the pool, for a reader that will load most
// of them, until CosDocStopReadingAhead; a load then takes the work done. Loading is as it would
// be otherwise: only the time it takes changes.
void CosDocReadObjectStreamsAhead(CosDoc doc);
void CosDocStopReadingAhead(CosDoc doc);

}  // namespace zolf
