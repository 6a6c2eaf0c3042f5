// What a stream object has beside its record: its dictionary, and where its bytes are.
#pragma once

#include <cstdint>
#include <span>

#include "cos/objects/handle.h"
#include "runtime/memory.h"

namespace zolf {

// Bytes kept outside the document's file. They never change, so streams and readers share them.
class StreamBytes : public RefCounted {
 public:
  virtual ~StreamBytes() = default;

  // Returns how many bytes there were.
  virtual size_t ReadAt(uint64_t offset, std::span<uint8_t> buffer) = 0;
};

// The stored bytes are a range of the document's file or of `bytes`. A stream that has neither has
// not been given its data yet.
struct StreamBody : KSAlloc {
  CosObj dict = kCosNullObj;
  KSFile file = nullptr;
  Ref<StreamBytes> bytes;
  uint64_t position = 0;
  uint64_t length = 0;
  CosObj encode_params = kCosNullObj;
  bool verified = true;       // `length` can be trusted
  bool is_reference = false;  // `bytes` reads a byte stream of the caller's
  bool held_decoded = false;  // such data may not have been through the dictionary's filters
  bool no_compress = false;
};

}  // namespace zolf
