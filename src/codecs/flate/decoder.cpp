// Sound data of modest size go through libdeflate, which is much the faster but needs all of its
// input and output at once. Everything else goes through zlib.

#include <libdeflate.h>

#include <cstring>
#include <memory>

#include "codecs/filter.h"
#include "codecs/flate/flate.h"
#include "codecs/flate/zlib_stream.h"
#include "codecs/predictor.h"
#include "io/streams/memory_streams.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// Pages that are never written cost nothing, while a guess that is too small costs a new attempt.
constexpr size_t kExpectedRatio = 8;
constexpr size_t kSmallestGuess = 16384;
// No deflate stream expands by more.
constexpr size_t kLargestRatio = 1032;

// Gives the number of bytes used, or nothing if the data are damaged or give more than `limit`.
std::optional<size_t> InflateAtOnce(ByteSpan encoded, Bytes& out, size_t expected, size_t limit) {
  const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> tables(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  Require(tables, kErrNoMemory);
  limit = std::min(limit, encoded.size() * kLargestRatio);
  size_t room = expected > 0 ? expected : encoded.size() * kExpectedRatio;
  for (room = std::max(room, kSmallestGuess);; room *= kExpectedRatio) {
    room = std::min(room, limit);
    out.clear();
    out.reserve(room);
    size_t used = 0;
    size_t produced = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(
        tables.get(), encoded.data(), encoded.size(), out.data(), room, &used, &produced);
    if (result == LIBDEFLATE_SUCCESS) {
      out.ResizeForOverwrite(produced);
      return used;
    }
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room == limit) return std::nullopt;
  }
}

// zlib tells a wrong Adler-32 value from other damage only by its message.
bool IsWrongCheck(const z_stream& zlib, int status) {
  return status == Z_DATA_ERROR && zlib.msg && std::strcmp(zlib.msg, "incorrect data check") == 0;
}

class FlateDecoder : public DecodeFilter {
 public:
  FlateDecoder(StmPtr source, bool try_at_once, std::function<void()> on_wrong_check)
      : DecodeFilter(std::move(source)),
        try_at_once_(try_at_once),
        on_wrong_check_(std::move(on_wrong_check)) {}

 private:
  ~FlateDecoder() override {
    if (zlib_.state) inflateEnd(&zlib_);
  }

  ByteSpan Underflow() override {
    if (std::exchange(try_at_once_, false) && DecodeAtOnce()) {
      EndData();
      return whole_;
    }
    return DecodeFilter::Underflow();
  }

  size_t ReadDirect(MutableByteSpan out) override {
    return try_at_once_ ? 0 : DecodeFilter::ReadDirect(out);
  }

  bool DecodeAtOnce() {
    const std::optional<uint64_t> size = source().Remaining();
    if (!size || *size == 0 || *size > limits::kWholeFlateInput) return false;
    ByteSpan encoded = source().Window();
    const int64_t start = source().Tell();
    Bytes gathered;
    if (encoded.size() < *size) {
      // Data in the middle of a source, such as an inline image, are likely a small part of it.
      if (start != 0) return false;
      source().ReadAll(gathered);
      encoded = gathered;
    }
    const auto used = InflateAtOnce(encoded, whole_, 0, limits::kWholeFlateOutput);
    Require(source().Seek(start + static_cast<int64_t>(used.value_or(0))), kErrFileIO);
    if (!used) whole_ = {};
    return used.has_value();
  }

  size_t Decode(MutableByteSpan out) override {
    if (!zlib_.state) Require(inflateInit(&zlib_) == Z_OK, kErrNoMemory);
    size_t done = 0;
    while (done < out.size() && !ended()) {
      // Even without input, zlib may have output left over from a full block.
      const auto step = zlib_.Run(inflate, Z_NO_FLUSH, source().Buffered(), out.subspan(done));
      source().Consume(step.consumed);
      done += step.produced;
      if (step.status == Z_STREAM_END) {
        EndData();
      } else if (IsWrongCheck(zlib_, step.status)) {
        // Writers that get the trailer wrong are common, and it comes only after every byte has
        // been decoded: the data are kept, and whoever opened the filter hears of it.
        EndData();
        if (on_wrong_check_) on_wrong_check_();
      } else if (step.status != Z_OK && step.status != Z_BUF_ERROR) {
        EndWithDamage(step.status == Z_MEM_ERROR ? kErrNoMemory : kErrFileIO);
      } else if (done < out.size() && source().AtEnd()) {
        EndOfSource();
      }
    }
    return done;
  }

  ZlibStream zlib_;
  bool try_at_once_;
  std::function<void()> on_wrong_check_;
  Bytes whole_;
};

KSErrorCode ReadAllOf(StmPtr stream, Bytes& out, size_t limit) {
  out.clear();
  stream->ReadAll(out, limit);
  return stream->error();
}

}  // namespace

StmPtr FlateDecodeStmOpen(StmPtr source, const FlateParams& params) {
  if (!source || !IsUsable(params.prediction)) return nullptr;
  return AddPredictorDecoding(
      MakeStream<FlateDecoder>(std::move(source), true, params.on_wrong_check), params.prediction);
}

KSErrorCode Inflate(ByteSpan encoded, Bytes& out, const PredictorParams& prediction,
                    size_t expected_size, size_t limit,
                    const std::function<void()>& on_wrong_check) {
  if (!IsUsable(prediction)) return kErrBadParameter;
  const bool is_whole = !encoded.empty() && InflateAtOnce(encoded, out, expected_size, limit);
  if (is_whole && !Predicts(prediction)) {
    if (out.capacity() / 2 > out.size()) out.shrink_to_fit();
    return kNoError;
  }
  StmPtr inflated =
      is_whole ? OpenOwningMemoryReader(std::move(out))
               : MakeStream<FlateDecoder>(OpenMemoryReader(encoded), false, on_wrong_check);
  return ReadAllOf(AddPredictorDecoding(std::move(inflated), prediction), out, limit);
}

}  // namespace zolf
