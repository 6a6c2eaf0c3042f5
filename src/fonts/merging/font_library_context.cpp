/*
 * Gives the font-program kit stream callbacks that work on byte buffers in memory. Opening maps a
 * stream number to the source, the destination or the temporary buffer, and the handle passed back
 * is that buffer's address, which the other callbacks cast back. Position and data live in the
 * buffer itself.
 */
#include "fonts/merging/font_library_context.h"

#include <algorithm>

#include "fontkit/memory_streams.h"

namespace zolf::merging {
namespace {

// The most one read hands out.
constexpr size_t kReadBlock = 4096;

PDMFStm& Stm(FkStream* stream) { return *reinterpret_cast<PDMFStm*>(stream); }

}  // namespace

PDMFUseGXContext::PDMFUseGXContext(PDMFStm* source, PDMFStm* destination)
    : source_(source), destination_(destination), memory_(FkLibraryMemory()) {
  // The callbacks find their way back through this pointer, so the context must not move while the
  // kit uses the record.
  streams_.direct = this;
  streams_.indirect = nullptr;
  streams_.open = [](FkStreamCallbacks* record, int id, size_t) -> FkStream* {
    PDMFUseGXContext& self = Self(record);
    PDMFStm* stream = nullptr;
    switch (id) {
      case kFkStreamCffSource:
      case kFkStreamSfntSource:
        stream = self.source_;
        break;
      case kFkStreamCffDestination:
      case kFkStreamSfntDestination:
        stream = self.destination_;
        break;
      case kFkStreamCffTemporary:
        self.temporary_ = PDMFStm();
        stream = &self.temporary_;
        break;
      default:
        break;
    }
    // Reopening starts at the beginning but leaves the data of source and destination as it is.
    if (stream) stream->position = 0;
    return stream ? Handle(stream) : nullptr;
  };
  streams_.seek = [](FkStreamCallbacks*, FkStream* stream, int64_t offset) {
    if (offset < 0) return -1;
    // An offset past the end is accepted: a read there gives 0, and a write enlarges the buffer.
    Stm(stream).position = static_cast<size_t>(offset);
    return 0;
  };
  streams_.tell = [](FkStreamCallbacks*, FkStream* stream) -> int64_t {
    return static_cast<int64_t>(Stm(stream).position);
  };
  streams_.read = [](FkStreamCallbacks*, FkStream* handle, const char** out) -> size_t {
    PDMFStm& stream = Stm(handle);
    if (stream.position >= stream.data.size()) return 0;
    // Hands out a pointer into the buffer, not a copy, so it holds only until the buffer grows or
    // is dropped. A program of 10000 bytes comes as 4096, 4096 and 1808, then 0.
    const size_t count = std::min(kReadBlock, stream.data.size() - stream.position);
    *out = reinterpret_cast<const char*>(stream.data.data() + stream.position);
    stream.position += count;
    return count;
  };
  streams_.write = [](FkStreamCallbacks*, FkStream* handle, size_t count,
                      const char* bytes) -> size_t {
    PDMFStm& stream = Stm(handle);
    try {
      // Bytes inside the buffer are overwritten, and it grows only for the rest: 6 bytes at
      // position 10 turn a size of 12 into 16.
      if (stream.position + count > stream.data.size()) stream.data.resize(stream.position + count);
    } catch (...) {  // a raise never crosses the kit
      return 0;
    }
    std::copy_n(reinterpret_cast<const uint8_t*>(bytes), count,
                stream.data.data() + stream.position);
    stream.position += count;
    return count;
  };
  streams_.status = [](FkStreamCallbacks*, FkStream* handle) {
    const PDMFStm& stream = Stm(handle);
    return stream.position >= stream.data.size() ? 2 : 0;
  };
  streams_.close = [](FkStreamCallbacks* record, FkStream* handle) {
    PDMFUseGXContext& self = Self(record);
    // The destination keeps its bytes after closing, for the caller to collect.
    if (&Stm(handle) == &self.temporary_) self.temporary_ = PDMFStm();
    return 0;
  };
}

}  // namespace zolf::merging
