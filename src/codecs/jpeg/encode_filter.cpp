#include "codecs/jpeg/encode_filter.h"

#include <algorithm>

#include "codecs/filter.h"
#include "codecs/jpeg/encoding/encoder.h"
#include "codecs/jpeg/encoding/quality.h"
#include "codecs/jpeg/error.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace jpeg {
namespace {

// The colours' own layout, unless they are not transformed: a transform of 0, or one that the
// filter's own APP14 segment drops for one or two colours.
PixelLayout LayoutOf(const DCTEncodeParams& params) {
  if (params.color_transform == 0 || (params.write_app14 && params.colors < 3))
    return PixelLayout::kNative;
  constexpr PixelLayout kByColors[] = {PixelLayout::kGrey, PixelLayout::kNative, PixelLayout::kRGB,
                                       PixelLayout::kCMYK};
  return kByColors[std::clamp<size_t>(params.colors, 1, kMaxComponents) - 1];
}

GXJPEGEncodeParams Choices(const DCTEncodeParams& params) {
  bool subsampled = false;
  for (size_t c = 0; c < std::min<size_t>(params.colors, kMaxComponents); ++c)
    subsampled |= params.h_samples[c] > 1 || params.v_samples[c] > 1;
  const bool baseline_will_do =
      params.process == Process::kExtended && (!params.tables_per_component || params.colors < 3);
  return {.width = params.columns,
          .height = params.rows,
          .component_count = params.colors,
          .layout = LayoutOf(params),
          .process = baseline_will_do ? Process::kBaseline : params.process,
          .refinements = params.refinements,
          .h = params.h_samples,
          .v = params.v_samples,
          .quantisers = JPEGQualityMakeTables(params.columns, params.rows, params.quality_factor,
                                              subsampled)};
}

bool GetsJfif(const DCTEncodeParams& params) {
  return params.jfif && params.jfif->unit <= 2 && params.process == Process::kBaseline &&
         (params.colors == 1 || (params.colors == 3 && params.color_transform == 1));
}

// ITU-T T.871, 10.1: version 1.02, without a thumbnail.
std::array<uint8_t, 14> JfifBody(DCTEncodeParams::Density density) {
  if (density.horizontal == 0 || density.vertical == 0) density = {0, 100, 100};
  const auto high = [](uint16_t value) { return static_cast<uint8_t>(value >> 8); };
  const auto low = [](uint16_t value) { return static_cast<uint8_t>(value); };
  const auto [unit, x, y] = density;
  return {'J', 'F', 'I', 'F', 0, 1, 2, low(unit), high(x), low(x), high(y), low(y), 0, 0};
}

// Transforms the rows as they come. With memory for the whole image, they are coded with tables
// fitted to it, from the counts of every tenth MCU of each row: the encoder keeps each row's
// symbols, not its pixels, until the last row lets it make the tables. Without, the rows are coded
// in bands as they come, with the fixed tables, unless so few come at a time that this is not worth
// doing.
class DCTEncodeFilter final : public EncodeFilter {
 public:
  // Nothing is written before the image has found its memory: a refused opening leaves the sink
  // as it was.
  DCTEncodeFilter(StmPtr out, const DCTEncodeParams& params)
      : EncodeFilter(std::move(out)),
        encoder_(sink(), Choices(params)),
        image_(HeldImage(params, encoder_.bytes_missing())) {
    if (image_) encoder_.FitTables();
    if (GetsJfif(params)) encoder_.WriteSegment(kApp0, JfifBody(*params.jfif));
    if (params.write_app14)
      encoder_.WriteSegment(kApp14, App14Body(0, TransformCode(LayoutOf(params))));
  }

 private:
  static constexpr size_t kBandRows = 8;

  // The image's memory, which the host gives or refuses; null when the rows are to be coded as they
  // come. Since the encoder keeps symbols rather than pixels, the block is never written to.
  static zolf::Block<uint8_t> HeldImage(const DCTEncodeParams& params, size_t size) {
    zolf::Block<uint8_t> image(static_cast<uint8_t*>(KSmalloc(size)));
    const size_t band_size = size_t{params.columns} * params.colors * kBandRows;
    Require(image || band_size >= limits::kDctLeastBandBytes, kErrJpegNoMemory);
    return image;
  }

  size_t Accepts() const override { return encoder_.bytes_missing(); }

  void Encode(ByteSpan bytes) override {
    bytes = bytes.first(std::min(bytes.size(), Accepts()));
    if (!bytes.empty()) RaisingCodecErrors([&] { encoder_.WritePixels(bytes); });
    if (Accepts() == 0) image_.reset();
  }

  // What was not written is coded as zeros.
  void EncodeEnd() override {
    static constexpr std::array<uint8_t, 4096> kZeros = {};
    while (Accepts() > 0) Encode(kZeros);
  }

  JPEGEncoder encoder_;
  zolf::Block<uint8_t> image_;
};

}  // namespace
}  // namespace jpeg

StmPtr DCTEncodeStmOpen(StmPtr sink, const DCTEncodeParams& params) {
  const bool knows_transform = !params.write_app14 || params.color_transform < 2 ||
                               (params.color_transform == 2 && params.colors == 4);
  StmPtr filter;
  const KSErrorCode failure = Try([&] {
    Require(params.quality_factor >= 0 && params.colors >= 1 &&
                params.colors <= jpeg::kMaxComponents && knows_transform,
            kErrJpegBadParameter);
    filter = jpeg::RaisingCodecErrors(
        [&] { return OpenFilter<jpeg::DCTEncodeFilter>(std::move(sink), params); });
  });
  // The opener handles its own failure: the caller gets no stream, and a developer the note.
  if (failure != kNoError) LogHandledError(failure, __FILE_NAME__, __LINE__);
  return filter;
}

}  // namespace zolf
