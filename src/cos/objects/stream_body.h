// What a stream object has beside its record: its dictionary, and where its bytes are.
#pragma once

#include <cstdint>
#include <memory>

#include "cos/objects/object_services.h"
#include "io/streams/stream.h"
#include "runtime/memory.h"

namespace zolf {

// Bytes kept outside the document's file. They never change, so streams and readers share them.
class StreamBytes : public RefCounted {
 public:
  virtual uint64_t size() const = 0;
  // A reader that can seek, and that keeps the bytes alive.
  virtual StmPtr Open() = 0;
  // Whether they take none of the process's memory.
  virtual bool on_disk() const { return false; }
};

// Encoded bytes that a worker is still making from data of `input_size` bytes. Destroying it
// waits for the worker.
class PendingBytes {
 public:
  explicit PendingBytes(uint64_t input_size) : input_size_(input_size) {}
  virtual ~PendingBytes() = default;
  PendingBytes(const PendingBytes&) = delete;
  PendingBytes& operator=(const PendingBytes&) = delete;

  uint64_t input_size() const { return input_size_; }
  // Waits for the bytes; raises what making them raised.
  virtual Ref<StreamBytes> Take() = 0;

 private:
  uint64_t input_size_;
};

// The stored bytes are `bytes`, or else a range of the document's file. A stream that has neither
// has not been given its data yet, unless they are `pending`.
struct StreamBody : KSAlloc {
  CosObj dict = kCosNullObj;
  Ref<StreamBytes> bytes;
  KSFile file = nullptr;
  uint64_t position = 0;
  uint64_t length = 0;
  CosRef encode_params;
  std::unique_ptr<PendingBytes> pending;
  bool verified = true;       // `length` can be trusted
  bool is_reference = false;  // `bytes` reads a byte stream of the caller's
  bool held_decoded = false;  // those bytes have yet to pass through the dictionary's filters
  bool no_compress = false;
};

}  // namespace zolf
