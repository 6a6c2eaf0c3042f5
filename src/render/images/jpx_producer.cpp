// The rows of JPEG 2000 images.

#include <algorithm>

#include "render/images/image_cache.h"
#include "render/images/jpx_source.h"
#include "render/images/stream_producer.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// IEC 61966-2-1, Amendment 1.
void YccToRgb(MutableByteSpan pixels) {
  // The two colour differences are stored with 128 as their zero.
  constexpr float kNeutral = 128;
  const auto to_byte = [](float value) {
    // Adding a half rounds to the nearest, and the clamp comes before the cast because a float
    // outside the range of a byte has no defined conversion.
    return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.f, 255.f));
  };
  for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
    // All three values are taken before any is overwritten. For 100, 128, 228 the red difference
    // is 100, which gives 240, 29, 100.
    const float y = pixels[i], blue = pixels[i + 1] - kNeutral, red = pixels[i + 2] - kNeutral;
    pixels[i] = to_byte(y + 1.402f * red);
    pixels[i + 1] = to_byte(y - 0.3441f * blue - 0.7141f * red);
    pixels[i + 2] = to_byte(y + 1.772f * blue);
  }
}

// An index beyond the palette counts as 0.
void LookUp(ByteSpan indices, ByteSpan palette, size_t components, uint8_t* out) {
  for (size_t i = 0; i + 1 < indices.size(); i += 2) {
    // Indices are 16 bits wide with the high byte first. Bytes 0 and 2 with 3 components start at
    // 6 in the palette.
    const size_t start = (indices[i] << 8 | indices[i + 1]) * components;
    out = std::copy_n(&palette[start < palette.size() ? start : 0], components, out);
  }
}

// Decodes a window of one resolution level in bands. The rest of each row is zeros.
class JpxRows final : public vexel::ImageRows {
 public:
  JpxRows(PDDoc doc, JpxSource source, const vexel::ImageInfo& info, int level, jpx::Rect window)
      : ImageRows(source.image->Bounds(level).width(), source.image->Bounds(level).height()),
        doc_(doc),
        source_(std::move(source)),
        level_(level),
        bounds_(source_.image->Bounds(level)),
        window_(window),
        components_(info.ColorComponents()),
        row_(info.RowBytes(width())),
        window_offset_(info.RowBytes(window.x0 - bounds_.x0)) {}

  // Rows are to be read downwards, since a band that has been passed is not kept. The empty band
  // at the start ends at 0, so the first call decodes.
  const uint8_t* Row(int y) override {
    const uint32_t line = bounds_.y0 + y;
    if (line >= band_.area.y1 && !DecodeBand(line)) return nullptr;
    const ByteSpan samples =
        ByteSpan(band_.data).subspan((line - band_.area.y0) * band_.row_bytes, band_.row_bytes);
    uint8_t* const out = row_.data() + window_offset_;
    if (source_.palette.empty()) {
      std::copy(samples.begin(), samples.end(), out);
    } else {
      LookUp(samples, source_.palette, components_, out);
    }
    // Converts the copy in the row buffer, which the samples have just refilled, so no pixel is
    // converted twice.
    if (source_.is_ycc) YccToRgb({out, window_.width() * components_});
    return row_.data();
  }

 private:
  bool DecodeBand(uint32_t top) {
    const uint64_t most = uint64_t{top} + source_.image->BandHeight(level_);
    // A band stops at the bottom of the window. For a row below it, top + 1 still gives a band of
    // one line instead of an empty or inverted one.
    const auto bottom =
        static_cast<uint32_t>(std::min<uint64_t>(most, std::max(window_.y1, top + 1)));
    // Cleared first, so that a failed decoding leaves an empty band and the row comes back as
    // null.
    band_ = {};
    const KSErrorCode error = Try([&] {
      band_ = source_.image->Decode({window_.x0, top, window_.x1, bottom}, level_, source_.format);
    });
    // A stop by the user must end the drawing, and not pass for damaged data.
    if (error == kErrUserStop) Raise(error);
    // Damaged tiles are drawn as far as they decode.
    if (error || band_.damaged) LogShortImageData(doc_);
    return !band_.area.empty();
  }

  const PDDoc doc_;
  const JpxSource source_;
  const int level_;
  const jpx::Rect bounds_, window_;
  const size_t components_;
  // Used again for each row, so a returned pointer holds its samples only until the next call.
  Bytes row_;
  const size_t window_offset_;
  jpx::Samples band_{};
};

class JpxProducer final : public CosImageProducer {
 public:
  JpxProducer(PDDoc doc, CosStream stream, vexel::ImageInfo info, JpxSource source)
      : CosImageProducer(doc, stream, std::move(info)), source_(std::move(source)) {}

  Ref<vexel::ImageRows> Open(const vexel::ImageRequest& request) const override {
    const int level = ChooseLevel(request);
    const jpx::Rect bounds = source_.image->Bounds(level);
    Require(std::max(bounds.width(), bounds.height()) <= limits::kImageSide, kErrBadImage);
    // Counts halvings from the full size: with a top level of 5, level 3 has a reduction of 2. The
    // region is not part of the key, so a reading meant for the cache must cover the whole level.
    const DecodedImageKey key{doc_, stream_, source_.image->max_level() - level,
                              source_.format.transparency};
    return OpenCachedRows(key, info_, [&](bool whole) -> Ref<vexel::ImageRows> {
      // Samples of less than a byte cannot be put at just any place in a row.
      whole |= info_.bits_per_component < 8;
      return MakeRef<JpxRows>(doc_, source_, info_, level,
                              whole ? bounds : Window(request, bounds));
    });
  }

 private:
  // The smallest that is larger than the size drawn, across and down; a level of just that size
  // is passed over for the next larger one.
  int ChooseLevel(const vexel::ImageRequest& request) const {
    int level = source_.image->max_level();
    // Indices stay at full size, because a mix of two indices would name an unrelated colour.
    if (!MayBeReduced() || source_.format.indices) return level;
    // With levels 1000, 500 and 250 wide and a square drawn at 250, this steps down to 500 and
    // stops there, as the next is not larger than 250.
    for (; level > 0; --level) {
      const jpx::Rect smaller = source_.image->Bounds(level - 1);
      if (smaller.width() <= static_cast<uint32_t>(request.width) ||
          smaller.height() <= static_cast<uint32_t>(request.height)) {
        break;
      }
    }
    return level;
  }

  // The requested region on the level's grid, with a margin for the port's own rounding.
  jpx::Rect Window(const vexel::ImageRequest& request, const jpx::Rect& bounds) const {
    constexpr int kMargin = 2;
    const vexel::IntRect grid{0, 0, static_cast<int>(bounds.width()),
                              static_cast<int>(bounds.height())};
    // For an image 1000 wide on a level of 250 the scale is 0.25. A region from 101 to 203 maps to
    // 25.25 and 50.75, rounds out to 25 and 51, and with the margin becomes 23 to 53.
    const auto scale =
        vexel::Matrix::Scale(1.0 * grid.x1 / info_.width, 1.0 * grid.y1 / info_.height);
    const vexel::IntRect part = scale.MapRect(vexel::Rect::From(request.region))
                                    .RoundOut()
                                    .Inflate(kMargin)
                                    .Intersect(grid);
    // Moves the part from a grid that starts at 0 back to the level's own origin, which need not
    // be 0.
    return {bounds.x0 + part.x0, bounds.y0 + part.y0, bounds.x0 + part.x1, bounds.y0 + part.y1};
  }

  const JpxSource source_;
};

}  // namespace

Ref<const vexel::ImageProducer> NewJpxProducer(PDDoc doc, CosStream stream,
                                               const vexel::ImageInfo& info, JpxSource source) {
  return MakeRef<JpxProducer>(doc, stream, info, std::move(source));
}

}  // namespace zolf
