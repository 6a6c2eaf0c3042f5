#include <algorithm>

#include "codecs/jpx/filters.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// The end of a codestream (ISO/IEC 15444-1, A.4.4).
constexpr std::string_view kEndMarker = "\xFF\xD9";

// Its window is a whole band of decoded rows.
class JpxDecoder : public Stream {
 public:
  JpxDecoder(StmPtr source, uint32_t encoded_length)
      : Stream(kStreamReads | kStreamIsFilter),
        source_(std::move(source)),
        length_(encoded_length > 0 ? encoded_length : limits::kJpxEncodedBytes) {}

  Ref<const jpx::Image> FindImage() {
    const KSErrorCode code = Try([&] { Load(); });
    if (code == kErrBytesNotReady) Raise(code);
    if (code != kNoError) Fail(code);
    return image_;
  }

  bool DeliverTransparency() {
    if (!FindImage() || !image_->has_transparency()) return false;
    format_ = {.bits = 8, .transparency = true};
    return true;
  }

 private:
  void Load() {
    if (image_) return;
    RaiseIfFailed();
    source_->ReadAll(encoded_, length_ - encoded_.size());
    source_->RaiseIfFailed();
    image_ = MakeRef<jpx::Image>(std::move(encoded_));
    format_.bits = image_->DeliveredBits();
    next_row_ = image_->geometry().area.y0;
  }

  ByteSpan Underflow() override {
    if (failed()) return {};
    Load();
    const int level = image_->max_level();
    const jpx::Rect area = image_->geometry().area;
    band_ = {};
    if (next_row_ == area.y1) {
      // What a damaged codestream still held has been delivered; the reader hears of the damage.
      if (damaged_) Fail(kErrFileIO);
      return {};
    }
    // Bands end where rows of tiles do.
    const uint32_t height = image_->BandHeight(level);
    const uint32_t end = next_row_ + height - (next_row_ - image_->geometry().tile_y0) % height;
    band_ = image_->Decode({area.x0, next_row_, area.x1, end}, level, format_);
    next_row_ = band_.area.y1;
    // A codestream that still ends in its end marker has all its data, and only a tile-part's
    // length overstated them; one without it was cut short.
    damaged_ = damaged_ ||
               (band_.damaged && !AsChars(image_->container().codestream).ends_with(kEndMarker));
    return band_.data;
  }

  KSErrorCode Release() override { return source_.Close(); }

  StmPtr source_;
  const size_t length_;
  Bytes encoded_;
  Ref<const jpx::Image> image_;
  jpx::SampleFormat format_;
  uint32_t next_row_ = 0;
  jpx::Samples band_ = {};
  bool damaged_ = false;
};

}  // namespace

StmPtr JPEG2000DecodeStmOpen(StmPtr source, uint32_t encoded_length) {
  return source ? MakeStream<JpxDecoder>(std::move(source), encoded_length) : nullptr;
}

Ref<const jpx::Image> JPXImageGetCodecImage(Stream& stream) {
  auto* decoder = dynamic_cast<JpxDecoder*>(&stream);
  return decoder ? decoder->FindImage() : nullptr;
}

bool JPXSetTransparencyOnly(Stream& stream) {
  auto* decoder = dynamic_cast<JpxDecoder*>(&stream);
  return decoder && decoder->DeliverTransparency();
}

}  // namespace zolf
