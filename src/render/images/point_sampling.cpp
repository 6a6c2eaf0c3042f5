/*
 * Reduces a stencil of 1 bit a sample by taking one source sample for each result sample. The
 * wrapped producer opens the source with the port's request, then lays rows of at most the
 * requested size over what it gets, so nothing is enlarged.
 */
#include "render/images/point_sampling.h"

#include <algorithm>

namespace zolf {
namespace {

class PickedRows final : public vexel::ImageRows {
 public:
  PickedRows(Ref<vexel::ImageRows> source, int width, int height)
      : ImageRows(std::min(width, source->width()), std::min(height, source->height())),
        source_(std::move(source)) {}

  const uint8_t* Row(int y) override {
    const uint8_t* const in = source_->Row(Middle(y, height(), source_->height()));
    if (!in) return nullptr;
    // Cleared for each row because the bits are only ORed in; the returned pointer holds until the
    // next call.
    row_.assign((width() + 7) / 8, 0);
    for (int x = 0; x < width(); ++x) {
      const int from = Middle(x, width(), source_->width());
      // Brings the source bit to the top, isolates it and shifts it into place: sample 10 goes to
      // x = 3 as 0x10.
      row_[x / 8] |= (in[from / 8] << (from % 8) & 0x80) >> (x % 8);
    }
    return row_.data();
  }

 private:
  // The source sample under the middle of a reduced one.
  static int Middle(int index, int reduced, int full) {
    // From 8 samples to 3 it picks 1, 4 and 6; at equal sizes it picks the index itself.
    return static_cast<int>((int64_t{2} * index + 1) * full / (int64_t{2} * reduced));
  }

  const Ref<vexel::ImageRows> source_;
  Bytes row_;
};

class PickingProducer final : public vexel::ImageProducer {
 public:
  explicit PickingProducer(Ref<const vexel::ImageProducer> source) : source_(std::move(source)) {}

  Ref<vexel::ImageRows> Open(const vexel::ImageRequest& request) const override {
    Ref<vexel::ImageRows> rows = source_->Open(request);
    if (!rows) return nullptr;
    return MakeRef<PickedRows>(std::move(rows), request.width, request.height);
  }

 private:
  const Ref<const vexel::ImageProducer> source_;
};

}  // namespace

Ref<const vexel::Image> WithoutResampling(const Ref<const vexel::Image>& stencil) {
  return vexel::Image::FromProducer(stencil->info(), MakeRef<PickingProducer>(stencil->producer()));
}

}  // namespace zolf
