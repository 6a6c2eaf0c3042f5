// What the files of this folder share about where a stream's stored bytes come from.
#pragma once

#include "cos/objects/body_access.h"
#include "cos/objects/stream_body.h"
#include "runtime/function_ref.h"

namespace zolf {

// The record of a stream, with the extent of its data in the file verified.
Stored ExpectVerifiedStream(CosObj obj);

// Sets /Length to what the stream already was, so that this is no change to the document.
void CorrectLength(Stored stream, uint64_t length);

// Up to `limit` bytes of `source`, put through the dictionary's filters. `count` gets how many.
// Where they are compressed in one piece, `observe`, if given, gets them all at once while they
// are compressed, on any thread: so it must not use library state. Otherwise it is not called.
Ref<StreamBytes> KeepEncoded(Stream& source, CosDict dict, CosValue encode_params,
                             uint64_t limit = UINT64_MAX, uint64_t* count = nullptr,
                             FunctionRef<void(ByteSpan)> observe = {});

}  // namespace zolf
