// A zlib stream record that allocates through the host's memory procedures.
#pragma once

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "runtime/bytes.h"

namespace zolf {

// The record starts zeroed, so a null `state` means that zlib has not been started. Nothing here
// ends the stream: the owner must call inflateEnd or deflateEnd.
struct ZlibStream : z_stream {
  ZlibStream() : z_stream{} {
    // Widened first, so that the product cannot wrap in uInt.
    zalloc = [](void*, uInt count, uInt size) { return KSmalloc(size_t{count} * size); };
    zfree = [](void*, void* block) { KSfree(block); };
  }
  // zlib's state points back to its record, so a copy could not carry on the stream.
  ZlibStream(const ZlibStream&) = delete;
  ZlibStream& operator=(const ZlibStream&) = delete;

  struct Step {
    int status;
    size_t consumed;
    size_t produced;
  };

  // One call of inflate or deflate.
  Step Run(int (*operation)(z_stream*, int), int flush, ByteSpan in, MutableByteSpan out) {
    constexpr size_t kMost = std::numeric_limits<uInt>::max();
    next_in = in.data();
    // zlib counts in uInt, so a longer span is offered only in part; callers go on from `consumed`
    // and `produced`.
    avail_in = static_cast<uInt>(std::min(in.size(), kMost));
    next_out = out.data();
    avail_out = static_cast<uInt>(std::min(out.size(), kMost));
    const int status = operation(this, flush);
    return {status, static_cast<size_t>(next_in - in.data()),
            static_cast<size_t>(next_out - out.data())};
  }
};

}  // namespace zolf
