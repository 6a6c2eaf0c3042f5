// The kit's callback records over memory: allocation from the library's memory procedures, and
// numbered streams that read a caller's bytes or collect what is written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "fontkit/frame.h"
#include "runtime/bytes.h"

namespace zolf {

// A memory record whose manage procedure is KSmalloc, KSrealloc and KSfree.
FkMemCallbacks FkLibraryMemory();

class FkMemoryStreams {
 public:
  FkMemoryStreams();
  FkMemoryStreams(const FkMemoryStreams&) = delete;
  FkMemoryStreams& operator=(const FkMemoryStreams&) = delete;

  // The record to hand to the kit; its procedures reach this object.
  FkStreamCallbacks* callbacks() { return &callbacks_; }

  // What stream id holds when it is opened (a copy); a stream with nothing set starts empty.
  void SetBytes(int id, ByteSpan bytes);
  // What stream id holds now, written or set.
  ByteSpan Contents(int id) const;
  // The handle of stream id, for operations that take the client's stream.
  FkStream* Handle(int id);
  // The most a read hands out at once; small blocks make values straddle them.
  void SetBlockSize(size_t size) { block_size_ = size ? size : 1; }
  // Opening stream id fails from now on, as for a client that has no such stream.
  void SetMissing(int id) { missing_ |= 1u << id; }
  // How often the kit opened and closed streams.
  int opens() const { return opens_; }
  int closes() const { return closes_; }

  static constexpr int kStreams = 16;

 private:
  struct Stream {
    zolf::Bytes data;
    size_t position = 0;
  };
  static FkMemoryStreams& Self(FkStreamCallbacks* record);
  Stream* Find(FkStream* stream);

  FkStreamCallbacks callbacks_;
  std::array<Stream, kStreams> streams_;
  size_t block_size_ = 4096;
  uint32_t missing_ = 0;
  int opens_ = 0;
  int closes_ = 0;
};

}  // namespace zolf
