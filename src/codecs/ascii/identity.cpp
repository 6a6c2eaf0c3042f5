// The filters that change nothing, which stand for the crypt filter named Identity.

#include "codecs/ascii/simple_filters.h"
#include "codecs/filter.h"

namespace zolf {
namespace {

// Passes bytes through unchanged in both directions. The decoder reads straight into the caller's
// buffer and the encoder writes straight to its sink, so neither holds data between calls.
class IdentityDecoder : public DecodeFilter {
 public:
  explicit IdentityDecoder(StmPtr source) : DecodeFilter(std::move(source)) {}

 private:
  size_t Decode(MutableByteSpan out) override {
    const size_t count = source().Read(out);
    // A short read is taken as the end of the source; a buffer filled exactly leaves the end to be
    // found by the next call.
    if (count < out.size()) EndOfSource();
    return count;
  }
};

class IdentityEncoder : public EncodeFilter {
 public:
  explicit IdentityEncoder(StmPtr sink) : EncodeFilter(std::move(sink)) {}

 private:
  void Encode(ByteSpan bytes) override { sink().Write(bytes); }
  void EncodeEnd() override {}
};

}  // namespace

StmPtr IdentityDecodeStmOpen(StmPtr source) {
  return OpenFilter<IdentityDecoder>(std::move(source));
}

StmPtr IdentityEncodeStmOpen(StmPtr sink) { return OpenFilter<IdentityEncoder>(std::move(sink)); }

}  // namespace zolf
