/*
 * Serves the kit's stream callbacks from byte arrays held in one FkMemoryStreams object. Each
 * callback finds that object through the record's direct pointer and the stream through its
 * handle, which is the address of an entry in streams_. Reads and writes share one position per
 * stream, which opening or SetBytes returns to 0.
 */
#include "fontkit/memory_streams.h"

#include <algorithm>
#include <cstddef>

#include "zolf/memory.h"

namespace zolf {

FkMemCallbacks FkLibraryMemory() {
  // Size 0 is tested first, since it means free whether or not there is an old block.
  return {nullptr, [](FkMemCallbacks*, void* old_block, size_t size) -> void* {
            if (size == 0) {
              KSfree(old_block);
              return nullptr;
            }
            return old_block ? KSrealloc(old_block, size) : KSmalloc(size);
          }};
}

FkMemoryStreams& FkMemoryStreams::Self(FkStreamCallbacks* record) {
  return *static_cast<FkMemoryStreams*>(record->direct);
}

FkMemoryStreams::Stream* FkMemoryStreams::Find(FkStream* stream) {
  return reinterpret_cast<Stream*>(stream);
}

FkMemoryStreams::FkMemoryStreams() {
  callbacks_.direct = this;
  callbacks_.indirect = nullptr;
  callbacks_.open = [](FkStreamCallbacks* record, int id, size_t) -> FkStream* {
    FkMemoryStreams& self = Self(record);
    // Bit id of missing_ marks a stream to refuse: SetMissing(5) sets bit 5. The range test must
    // come first to keep the shift valid.
    if (id < 0 || id >= kStreams || (self.missing_ >> id & 1)) return nullptr;
    ++self.opens_;
    self.streams_[id].position = 0;
    return self.Handle(id);
  };
  callbacks_.seek = [](FkStreamCallbacks* record, FkStream* handle, int64_t offset) {
    Stream* stream = Self(record).Find(handle);
    if (offset < 0) return -1;
    stream->position = static_cast<size_t>(offset);
    return 0;
  };
  callbacks_.tell = [](FkStreamCallbacks* record, FkStream* handle) -> int64_t {
    return static_cast<int64_t>(Self(record).Find(handle)->position);
  };
  callbacks_.read = [](FkStreamCallbacks* record, FkStream* handle, const char** out) -> size_t {
    FkMemoryStreams& self = Self(record);
    Stream* stream = self.Find(handle);
    if (stream->position >= stream->data.size()) return 0;
    // A read hands out at most one block: 10000 bytes in blocks of 4096 come as 4096, 4096 and
    // 1808. The pointer leads into the stream's own storage, so it holds only until that stream's
    // data change.
    const size_t count = std::min(self.block_size_, stream->data.size() - stream->position);
    *out = reinterpret_cast<const char*>(stream->data.data() + stream->position);
    stream->position += count;
    return count;
  };
  callbacks_.write = [](FkStreamCallbacks* record, FkStream* handle, size_t count,
                        const char* bytes) -> size_t {
    Stream* stream = Self(record).Find(handle);
    // Grows the data only when the write passes their end; otherwise it overwrites in place.
    if (stream->position + count > stream->data.size()) {
      stream->data.resize(stream->position + count);
    }
    std::copy_n(reinterpret_cast<const uint8_t*>(bytes), count,
                stream->data.data() + stream->position);
    stream->position += count;
    return count;
  };
  callbacks_.status = [](FkStreamCallbacks* record, FkStream* handle) {
    Stream* stream = Self(record).Find(handle);
    return stream->position >= stream->data.size() ? 2 : 0;
  };
  callbacks_.close = [](FkStreamCallbacks* record, FkStream*) {
    ++Self(record).closes_;
    return 0;
  };
}

void FkMemoryStreams::SetBytes(int id, ByteSpan bytes) {
  streams_.at(id).data.assign(bytes.begin(), bytes.end());
  streams_.at(id).position = 0;
}

ByteSpan FkMemoryStreams::Contents(int id) const {
  return {streams_.at(id).data.data(), streams_.at(id).data.size()};
}

FkStream* FkMemoryStreams::Handle(int id) { return reinterpret_cast<FkStream*>(&streams_.at(id)); }

}  // namespace zolf
