/*
 * Compresses data to the zlib format in two ways. The stream from FlateEncodeStmOpen applies the
 * predictor, if there is one, and then runs zlib piece by piece, with Step writing straight into
 * the room that the sink offers. Deflater and the free Deflate take a whole block in memory,
 * compress it with libdeflate and append the result to the caller's buffer.
 */
#include <libdeflate.h>

#include "codecs/filter.h"
#include "codecs/flate/flate.h"
#include "codecs/flate/zlib_stream.h"
#include "codecs/predictor.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// Less effort also means a smaller window and smaller tables.
int WindowBits(int32_t effort) {
  constexpr int kBitsOverEffort = 6;
  constexpr int kSmallestWindow = 10;
  if (effort == Z_DEFAULT_COMPRESSION) effort = kDefaultFlateEffort;
  // Effort 6 gives 12 bits and 9 gives 15, the largest window zlib has; 0 to 4 all share 10.
  return std::max(effort + kBitsOverEffort, kSmallestWindow);
}

// Less effort also means smaller hash tables, in step with the window.
int MemoryLevel(int32_t effort) {
  constexpr int kWindowOverMemoryLevel = 7;
  // Windows of 10, 12 and 15 bits give levels 3, 5 and 8.
  return WindowBits(effort) - kWindowOverMemoryLevel;
}

class FlateEncoder : public EncodeFilter {
 public:
  FlateEncoder(StmPtr sink, int32_t effort) : EncodeFilter(std::move(sink)) {
    const int status = deflateInit2(&zlib_, effort, Z_DEFLATED, WindowBits(effort),
                                    MemoryLevel(effort), Z_DEFAULT_STRATEGY);
    Require(status == Z_OK, kErrNoMemory);
  }

 private:
  ~FlateEncoder() override { deflateEnd(&zlib_); }

  // A step may use only part of the input when the room fills, so the rest is offered again.
  void Encode(ByteSpan bytes) override {
    while (!bytes.empty()) bytes = bytes.subspan(Step(bytes, Z_NO_FLUSH).consumed);
  }

  void EncodeEnd() override {
    // zlib wants the same flush again for as long as it fills all the room it is given.
    do Step({}, Z_PARTIAL_FLUSH);
    while (zlib_.avail_out == 0);
    // Z_OK here means that output is still waiting for room; Z_STREAM_END comes once the trailer
    // is out.
    while (Step({}, Z_FINISH).status != Z_STREAM_END) {
    }
  }

  ZlibStream::Step Step(ByteSpan bytes, int flush) {
    const MutableByteSpan room = sink().Room();
    // A failed sink must raise before zlib takes input whose output would have nowhere to go.
    sink().RaiseIfFailed();
    const auto step = zlib_.Run(deflate, flush, bytes, room);
    Require(step.status == Z_OK || step.status == Z_STREAM_END, kErrFileWrite);
    sink().Commit(step.produced);
    return step;
  }

  ZlibStream zlib_;
};

}  // namespace

StmPtr FlateEncodeStmOpen(StmPtr sink, const FlateParams& params) {
  const bool is_level =
      params.effort >= Z_DEFAULT_COMPRESSION && params.effort <= Z_BEST_COMPRESSION;
  if (!sink || !is_level || !IsUsable(params.prediction)) return nullptr;
  return AddPredictorEncoding(MakeStream<FlateEncoder>(std::move(sink), params.effort),
                              params.prediction);
}

Deflater::Deflater(int32_t effort)
    : compressor_(libdeflate_alloc_compressor(effort < 0 ? kDefaultFlateEffort
                                                         : std::min(effort, Z_BEST_COMPRESSION))) {
  Require(compressor_, kErrNoMemory);
}

Deflater::~Deflater() { libdeflate_free_compressor(compressor_); }

void Deflater::Deflate(ByteSpan data, Bytes& out) {
  const size_t start = out.size();
  const size_t room = libdeflate_zlib_compress_bound(compressor_, data.size());
  uint8_t* target = out.Extend(room);
  // Extend made room for the worst case; this cuts `out` back to its old content plus what was
  // written.
  out.resize(start + libdeflate_zlib_compress(compressor_, data.data(), data.size(), target, room));
}

void Deflate(ByteSpan data, Bytes& out, int32_t effort) { Deflater(effort).Deflate(data, out); }

}  // namespace zolf
