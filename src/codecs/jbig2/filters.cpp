#include "codecs/jbig2/filters.h"

#include "codecs/filter.h"
#include "codecs/jbig2/decoder.h"
#include "codecs/jbig2/globals_cache.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// Moves as much of `from` as fits to the start of `to`, and gives how much that was.
size_t CopySome(ByteSpan from, MutableByteSpan to) {
  const size_t count = std::min(from.size(), to.size());
  std::copy_n(from.begin(), count, to.begin());
  return count;
}

class JBIG2DecodeFilter final : public DecodeFilter {
 public:
  JBIG2DecodeFilter(StmPtr source, JBIG2DecodeParams params)
      : DecodeFilter(std::move(source)), params_(std::move(params)) {}

 private:
  size_t Decode(MutableByteSpan out) override {
    if (page_.empty()) DecodePage();
    const size_t count = CopySome(ByteSpan(page_).subspan(delivered_), out);
    delivered_ += count;
    if (delivered_ == page_.size()) EndData();
    return count;
  }

  // What was read is kept, so that this can be tried again when further bytes have arrived.
  void DecodePage() {
    if (params_.globals) {
      params_.globals->ReadAll(global_data_);
      params_.globals->RaiseIfFailed();
      params_.globals = nullptr;
    }
    source().ReadAll(data_,
                     params_.encoded_length > 0 ? params_.encoded_length - data_.size() : SIZE_MAX);
    source().RaiseIfFailed();

    const Bytes global_data = std::move(global_data_);
    const Bytes data = std::move(data_);
    // The images of a document often share one globals stream: its segments are parsed once.
    std::optional<JBIG2Image> image;
    const uint64_t read_bytes = params_.read_bytes > 0 ? params_.read_bytes : UINT64_MAX;
    const KSErrorCode code = Try([&] {
      const JBIG2GlobalsInUse globals = JBIG2CachedGlobals(global_data);
      image = JBIG2DecodeEmbedded(globals.globals(), data, read_bytes);
    });
    // The codec's raise is handled here, as a failed stream, and noted where a developer sees it.
    if (code != kNoError) LogHandledError(code, __FILE_NAME__, __LINE__);
    if (!image) JBIG2ForgetGlobals(global_data);
    Require(image, code == kErrNoMemory ? code : kErrFileIO);
    page_ = std::move(image->rows);
  }

  JBIG2DecodeParams params_;
  Bytes global_data_;
  Bytes data_;
  Bytes page_;
  size_t delivered_ = 0;
};

class JBIG2EncodeFilter final : public EncodeFilter {
 public:
  JBIG2EncodeFilter(StmPtr sink, const JBIG2EncodeParams& params)
      : EncodeFilter(std::move(sink)), params_(params), page_(params.ImageSize()) {}

 private:
  void Encode(ByteSpan bytes) override {
    written_ += CopySome(bytes, MutableByteSpan(page_).subspan(written_));
  }

  void EncodeEnd() override {
    const std::optional<Bytes> coded = JBIG2EncodeImage(page_, params_);
    Require(coded, kErrNoMemory);
    sink().Write(*coded);
  }

  JBIG2EncodeParams params_;
  Bytes page_;
  size_t written_ = 0;
};

}  // namespace

StmPtr JBIG2DecodeStmOpen(StmPtr source, JBIG2DecodeParams params) {
  if (!source) return nullptr;
  return MakeStream<JBIG2DecodeFilter>(std::move(source), std::move(params));
}

StmPtr JBIG2EncodeStmOpen(StmPtr sink, const JBIG2EncodeParams& params) {
  if (!sink || params.ImageSize() > limits::kJbig2BitmapBytes) return nullptr;
  return MakeStream<JBIG2EncodeFilter>(std::move(sink), params);
}

}  // namespace zolf
