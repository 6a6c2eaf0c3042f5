// What the files of this folder share about where a stream's stored bytes come from.
#pragma once

#include <cstdint>
#include <memory>

#include "cos/objects/body_access.h"
#include "cos/objects/stream_body.h"
#include "runtime/function_ref.h"

namespace zolf {

// The record of a stream, with the extent of its data in the file verified.
Stored ExpectVerifiedStream(CosObj obj);

// Sets /Length to what the stream already was, so that this is no change to the document.
void CorrectLength(Stored stream, uint64_t length);

// The most bytes that a stream's data may have to be compressed in one piece.
inline constexpr uint64_t kLargestWholeDeflate = uint64_t{64} << 20;

// Starts a worker compressing `data` in one piece.
std::unique_ptr<PendingBytes> DeflateInBackground(Bytes data);
// Enters a stream whose bytes are pending in its document's list. While the data that workers
// have still to compress are too many, waits for the oldest.
void KeepPendingInBounds(Stored stream);

// Up to `limit` bytes of `source`, put through the dictionary's filters. `count` gets how many.
Ref<StreamBytes> KeepEncoded(Stream& source, CosDict dict, CosValue encode_params,
                             uint64_t limit = UINT64_MAX, uint64_t* count = nullptr);

}  // namespace zolf
