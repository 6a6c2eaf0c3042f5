// The Flate filters (ISO 32000-1, 7.4.4), and their faster forms for data that lie in memory.
#pragma once

#include <functional>

#include "codecs/predictor_params.h"
#include "io/streams/stream.h"

struct libdeflate_compressor;

namespace zolf {

inline constexpr int32_t kDefaultFlateEffort = 6;

struct FlateParams {
  PredictorParams prediction = {};
  int32_t effort = kDefaultFlateEffort;  // -1 to 9; only the encoder reads it
  // Called by the decoder when the data end whole but fail their Adler-32 check. Writers often
  // get that value wrong, so such data are delivered and end cleanly all the same.
  std::function<void()> on_wrong_check;
};

// Data that are cut short end quietly; corrupt data fail after what preceded the damage, unless
// only their check fails (see FlateParams::on_wrong_check).
StmPtr FlateDecodeStmOpen(StmPtr source, const FlateParams& params = {});
StmPtr FlateEncodeStmOpen(StmPtr sink, const FlateParams& params = {});

// Replaces `out` with what the decoding stream would deliver, at most `limit` bytes of it, and
// gives that stream's failure, if any. `expected_size` is a hint that saves a second attempt.
KSErrorCode Inflate(ByteSpan encoded, Bytes& out, const PredictorParams& prediction = {},
                    size_t expected_size = 0, size_t limit = std::numeric_limits<size_t>::max(),
                    const std::function<void()>& on_wrong_check = {});

// Appends the compressed form of `data` to `out`. Any thread may call it.
void Deflate(ByteSpan data, Bytes& out, int32_t effort = kDefaultFlateEffort);

// Compresses many buffers with one set of tables, whose making is the main cost of a small one.
class Deflater {
 public:
  explicit Deflater(int32_t effort = kDefaultFlateEffort);
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater();

  void Deflate(ByteSpan data, Bytes& out);

 private:
  libdeflate_compressor* compressor_;
};

}  // namespace zolf
