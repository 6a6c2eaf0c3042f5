// The bases of all filters: streams that decode their source, or encode into their sink.
//
// A filter owns the stream below it; pass StmPtr::Share to keep that one open afterwards. Openers
// give null for a null stream or unusable parameters, and raise only kErrNoMemory.
#pragma once

#include <limits>

#include "io/streams/stream.h"

namespace zolf {

// A decoder delivers what precedes any damage, and then fails. It stays one byte ahead of its
// reader, so that whoever takes the last byte leaves the source just past the encoded data.
class DecodeFilter : public Stream {
 protected:
  // Blocks begin small, so that a short stream is cheap, and grow up to `largest_block`.
  explicit DecodeFilter(StmPtr source, size_t largest_block = 65536);

  // Puts decoded bytes at the start of `out` and gives how many. It must make some, use up some of
  // the source, or call one of the three below. It takes nothing that follows the encoded data.
  virtual size_t Decode(MutableByteSpan out) = 0;
  // Decoded bytes that the filter keeps in its own memory, valid until it next decodes: the
  // stream's window then shows them as they lie, without a copy. Empty, and the data not ended,
  // means that Decode is to be asked instead. The last bytes must come with EndData.
  virtual ByteSpan DecodeInPlace() { return {}; }

  // The bytes of this Decode are the last.
  void EndData() { ended_ = true; }
  // The same, and the stream then fails.
  void EndWithDamage(KSErrorCode code = kErrFileIO);
  // The source has run dry: passes its failure on, or else ends the data.
  void EndOfSource();

  bool ended() const { return ended_ || damage_ != kNoError; }
  Stream& source() { return *source_; }

  ByteSpan Underflow() override;
  size_t ReadDirect(MutableByteSpan out) override;
  KSErrorCode Release() override { return source_.Close(); }

 private:
  size_t Produce(MutableByteSpan out);

  StmPtr source_;
  Bytes block_;
  size_t largest_block_;
  std::optional<uint8_t> held_;
  uint8_t held_window_ = 0;
  ByteSpan in_place_;
  KSErrorCode damage_ = kNoError;
  bool ended_ = false;
};

// An encoder fails when it raises or its sink fails; its close then says so.
class EncodeFilter : public Stream {
 protected:
  explicit EncodeFilter(StmPtr sink, size_t block_size = 4096);

  // Takes the next bytes, in pieces of any size.
  virtual void Encode(ByteSpan bytes) = 0;
  // Writes what it still holds, and the end marker.
  virtual void EncodeEnd() = 0;
  // How many more bytes it takes; what is written past them is not accepted.
  virtual size_t Accepts() const { return std::numeric_limits<size_t>::max(); }

  Stream& sink() { return *sink_; }

  MutableByteSpan Overflow(ByteSpan written) override;
  bool WriteDirect(ByteSpan bytes) override;
  bool Full() const override { return Accepts() == 0; }
  void Sync() override;
  void Complete(ByteSpan written) override;
  KSErrorCode Release() override { return sink_.Close(); }

 private:
  StmPtr sink_;
  Bytes block_;
  size_t block_size_;
};

// Null for a null stream.
template <class Filter, class... Args>
StmPtr OpenFilter(StmPtr below, Args&&... args) {
  return below ? MakeStream<Filter>(std::move(below), std::forward<Args>(args)...) : nullptr;
}

}  // namespace zolf
