/*
 * Makes images from a description and a source of rows, and checks that the two makers get a
 * consistent description. FromBuffer wraps its samples in a producer and then goes through
 * FromProducer, so both share one check. Each Open of a buffer gives a new reader over the same
 * samples.
 */
#include "graphics/model/image.h"

#include "runtime/error.h"

namespace zolf::vexel {
namespace {

constexpr int kMaxBitsPerComponent = 16;

class BufferProducer final : public ImageProducer {
 public:
  // A stride below the row size is raised to it, so 0 means packed rows. Ten pixels of three 8-bit
  // samples take 30 bytes: a stride of 0 becomes 30, and 32 stays.
  BufferProducer(const ImageInfo& info, Bytes samples, size_t stride)
      : width_(info.width),
        height_(info.height),
        row_size_(info.RowBytes(info.width)),
        stride_(std::max(stride, row_size_)),
        samples_(std::move(samples)) {}

  Ref<ImageRows> Open(const ImageRequest&) const override { return MakeRef<Rows>(this); }

 private:
  class Rows final : public ImageRows {
   public:
    explicit Rows(const BufferProducer* owner)
        : ImageRows(owner->width_, owner->height_), owner_(owner) {}

    const uint8_t* Row(int y) override {
      const size_t start = y * owner_->stride_;
      const Bytes& samples = owner_->samples_;
      // Only the row's own bytes must be there, so the last row may lack its padding.
      return start + owner_->row_size_ <= samples.size() ? samples.data() + start : nullptr;
    }

   private:
    // Keeps the samples alive while a reading lasts, even if the image is released.
    Ref<const BufferProducer> owner_;
  };

  int width_, height_;
  // The order matters: stride_ is initialised from row_size_.
  size_t row_size_, stride_;
  Bytes samples_;
};

bool IsConsistent(const ImageInfo& info) {
  // An opacity sample is not counted, so RGB with alpha takes three entries, not four.
  const auto fits = [&](const auto& list) {
    return list.empty() || list.size() == static_cast<size_t>(info.ColorComponents());
  };
  if (info.width < 0 || info.height < 0 || info.bits_per_component < 1 ||
      info.bits_per_component > kMaxBitsPerComponent || !fits(info.decode)) {
    return false;
  }
  if (info.kind == ImageKind::kColor) {
    return info.color_space && fits(info.color_key) && fits(info.matte) &&
           (!info.mask || info.mask->info().kind != ImageKind::kColor);
  }
  // Since masks cannot have masks, they never nest.
  return !info.color_space && !info.has_alpha && !info.mask && info.color_key.empty() &&
         info.matte.empty() && (info.kind == ImageKind::kAlpha || info.bits_per_component == 1);
}

}  // namespace

Image::Image(ImageInfo info, Ref<const ImageProducer> producer)
    : info_(std::move(info)), producer_(std::move(producer)) {}

Ref<const Image> Image::FromBuffer(ImageInfo info, Bytes samples, size_t row_bytes) {
  auto producer = MakeRef<BufferProducer>(info, std::move(samples), row_bytes);
  return FromProducer(std::move(info), std::move(producer));
}

Ref<const Image> Image::FromProducer(ImageInfo info, Ref<const ImageProducer> producer) {
  Require(producer && IsConsistent(info), kErrBadParameter);
  return Ref(new Image(std::move(info), std::move(producer)));
}

Interval Image::Decode(int component) const {
  if (!info_.decode.empty()) return info_.decode[component];
  if (!info_.color_space) return {};
  if (info_.color_space->family() != ColorFamily::kIndexed) {
    return info_.color_space->Range(component);
  }
  // An index is used as it is: 4-bit samples decode to 0 to 15.
  return {0, static_cast<float>((1 << info_.bits_per_component) - 1)};
}

}  // namespace zolf::vexel
