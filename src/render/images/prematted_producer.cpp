#include "render/images/prematted_producer.h"

#include <algorithm>

#include "render/images/prematted_iterator.h"

namespace zolf {
namespace {

using vexel::ImageProducer;
using vexel::ImageRows;

// The bytes of colour samples that one band holds at most.
constexpr uint64_t kBandBudget = 0x800000;

// Which of the two samples a reading delivers.
enum class Side : uint8_t { kColor, kMask };

// Whether the pair is read through the interleaving. Colours of fewer than 8 bits keep their own
// reading: widened to bytes, the indices of an indexed space would change.
bool ReadsTogether(int color_bits, int mask_bits) {
  const bool known_mask =
      mask_bits == 1 || mask_bits == 2 || mask_bits == 4 || mask_bits == 8 || mask_bits == 16;
  return (color_bits == 8 || color_bits == 16) && known_mask;
}

// Writes a sample of the band at the reading's depth: a byte under a 16-bit reading stands for
// the 16-bit value of the same fraction.
uint8_t* PutSample(const uint8_t* sample, size_t band_bytes, size_t own_bytes, uint8_t* out) {
  if (band_bytes == own_bytes) return std::copy_n(sample, own_bytes, out);
  return std::fill_n(out, own_bytes, sample[0]);
}

// The colour samples or the mask samples of each band, at their own depth.
class PremattedRows final : public ImageRows {
 public:
  PremattedRows(std::unique_ptr<CosPremattedVirtualImageIterator> bands, Side side, int width,
                int height, int components, int color_bits, int mask_bits)
      : ImageRows(width, height),
        bands_(std::move(bands)),
        side_(side),
        components_(components),
        mask_bits_(mask_bits),
        sample_bytes_(bands_->result_bits() / 8),
        color_bytes_(color_bits / 8),
        row_(side == Side::kColor ? size_t(width) * components * color_bytes_
                                  : (size_t(width) * mask_bits + 7) / 8) {}

  const uint8_t* Row(int y) override {
    while (y >= band_.y1) {
      std::optional<PremattedBand> next = bands_->GetNextTile();
      if (!next) return nullptr;
      band_ = std::move(*next);
    }
    const uint8_t* pixel = band_.samples.data() + size_t(y - band_.y0) * band_.row_bytes;
    side_ == Side::kColor ? TakeColors(pixel) : TakeMask(pixel);
    return row_.data();
  }

 private:
  void TakeColors(const uint8_t* pixel) {
    uint8_t* out = row_.data();
    for (int x = 0; x < width(); ++x) {
      pixel += sample_bytes_;
      for (int c = 0; c < components_; ++c, pixel += sample_bytes_) {
        out = PutSample(pixel, sample_bytes_, color_bytes_, out);
      }
    }
  }

  // A mask of fewer than 8 bits comes widened to bytes, and is packed again; an 8-bit mask under
  // 16-bit colours comes as the high byte of each sample, and a 16-bit mask under 8-bit colours
  // as its own high byte.
  void TakeMask(const uint8_t* pixel) {
    const size_t step = (components_ + 1) * sample_bytes_;
    std::fill(row_.begin(), row_.end(), 0);
    const int most = (1 << std::min(mask_bits_, 8)) - 1;
    for (int x = 0; x < width(); ++x, pixel += step) {
      if (mask_bits_ == 16) {
        PutSample(pixel, sample_bytes_, 2, &row_[size_t(x) * 2]);
        continue;
      }
      const size_t bit = size_t(x) * mask_bits_;
      row_[bit / 8] |= (pixel[0] / (255 / most)) << (8 - mask_bits_ - bit % 8);
    }
  }

  const std::unique_ptr<CosPremattedVirtualImageIterator> bands_;
  const Side side_;
  const int components_, mask_bits_;
  const size_t sample_bytes_, color_bytes_;
  Bytes row_;
  PremattedBand band_;
};

class PremattedProducer final : public ImageProducer {
 public:
  PremattedProducer(Side side, Ref<const ImageProducer> color, Ref<const ImageProducer> mask,
                    int components, int color_bits, int mask_bits)
      : side_(side),
        color_(std::move(color)),
        mask_(std::move(mask)),
        components_(components),
        color_bits_(color_bits),
        mask_bits_(mask_bits) {}

  Ref<ImageRows> Open(const vexel::ImageRequest& request) const override {
    Ref<ImageRows> colors = color_->Open(request), opacities = mask_->Open(request);
    Ref<ImageRows>& own = side_ == Side::kColor ? colors : opacities;
    // A reduced reading of one of the two can come on another grid than the other's.
    if (!colors || !opacities || colors->width() != opacities->width() ||
        colors->height() != opacities->height()) {
      return own;
    }
    const int width = colors->width(), height = colors->height();
    auto bands = std::make_unique<CosPremattedVirtualImageIterator>(
        CosPremattedVirtualImageIterator::Source{std::move(colors), color_bits_, components_},
        CosPremattedVirtualImageIterator::Source{std::move(opacities), mask_bits_, 1}, width,
        height, kBandBudget);
    return MakeRef<PremattedRows>(std::move(bands), side_, width, height, components_, color_bits_,
                                  mask_bits_);
  }

  std::optional<vexel::EncodedImage> Encoded() const override {
    return (side_ == Side::kColor ? color_ : mask_)->Encoded();
  }

 private:
  const Side side_;
  const Ref<const ImageProducer> color_, mask_;
  const int components_, color_bits_, mask_bits_;
};

}  // namespace

Ref<const vexel::Image> MakePremattedImage(vexel::ImageInfo info,
                                           Ref<const vexel::ImageProducer> color) {
  const vexel::Image& mask = *info.mask;
  const int color_bits = info.bits_per_component, mask_bits = mask.info().bits_per_component;
  if (!ReadsTogether(color_bits, mask_bits) || info.has_alpha || !mask.producer()) {
    return vexel::Image::FromProducer(std::move(info), std::move(color));
  }
  const int components = info.ColorComponents();
  const auto producer = [&](Side side) {
    return MakeRef<PremattedProducer>(side, color, mask.producer(), components, color_bits,
                                      mask_bits);
  };
  info.mask = vexel::Image::FromProducer(mask.info(), producer(Side::kMask));
  return vexel::Image::FromProducer(std::move(info), producer(Side::kColor));
}

}  // namespace zolf
