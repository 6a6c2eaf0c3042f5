/*
 * Checks the parameters, lays out the frame, then passes pixels that come in pieces of any size to
 * a frame coder in bands. The first piece that is not empty writes the headers and makes the
 * coder; from then on segments and fitted tables are refused. The count of missing bytes steers
 * the rest: it refuses a surplus, lets a short last band through, and at zero ends the scan data
 * and the image.
 */
#include "codecs/jpeg/encoding/encoder.h"

#include <algorithm>
#include <utility>

#include "codecs/jpeg/error.h"

namespace zolf::jpeg {
namespace {

constexpr int kMaxSampling = 4;
constexpr uint16_t kOwnApp14Flags = 0xc000;

void Check(bool condition) { Expect(condition, eGXJPEGErrorInvalidArgument); }

bool Suits(PixelLayout layout, size_t components) {
  if (layout == PixelLayout::kNative) return components >= 1 && components <= kMaxComponents;
  return components == (layout == PixelLayout::kGrey ? 1u : layout == PixelLayout::kRGB ? 3u : 4u);
}

Frame MakeFrame(const GXJPEGEncodeParams& params) {
  Check(Suits(params.layout, params.component_count));
  for (const size_t side : {params.width, params.height}) Check(side >= 1 && side <= UINT16_MAX);
  Frame frame = {params.process, params.width, params.height, params.component_count};
  const auto factor = [&](int value) {
    Check(value >= 1 && value <= kMaxSampling);
    // A lone component has its factors checked but replaced by 1, which leaves it one block in
    // each MCU.
    return static_cast<uint8_t>(frame.component_count == 1 ? 1 : value);
  };
  for (uint8_t c = 0; c < frame.component_count; ++c) {
    const Component& component =
        frame.components[c] = {c, factor(params.h[c]), factor(params.v[c]), c};
    frame.max_h = std::max<size_t>(frame.max_h, component.h);
    frame.max_v = std::max<size_t>(frame.max_v, component.v);
  }
  // The colour converter averages cells of whole pixels, so each factor must divide the largest: 2
  // beside 4 gives cells two wide, while 3 beside 4 is refused.
  for (const Component& component : frame.components)
    Check(frame.max_h % component.h == 0 && frame.max_v % component.v == 0);
  Check(frame.BlocksPerMcuRow() <= kMaxBlocksPerMcu * frame.McuColumns());
  return frame;
}

ImagePlan MakePlan(const GXJPEGEncodeParams& params) {
  Check(params.workers >= 1 && params.refinements <= 2);
  // MakeFrame comes before the loop because it bounds component_count, which indexes the arrays
  // there.
  ImagePlan plan = {.frame = MakeFrame(params), .layout = params.layout, .workers = params.workers};
  for (size_t c = 0; c < params.component_count; ++c) {
    for (const uint16_t step : params.quantisers[c]) Check(step >= 1 && step <= UINT8_MAX);
    plan.transforms[c] = ForwardDct(params.quantisers[c]);
  }
  return plan;
}

}  // namespace

// Bad parameters throw from MakePlan before `out_` is made. `bytes_missing_` reads `plan_`, so
// `plan_` must stay declared ahead of it.
JPEGEncoder::JPEGEncoder(Stream& out, const GXJPEGEncodeParams& params)
    : params_(params),
      plan_(MakePlan(params)),
      out_(out),
      bytes_missing_(plan_.RowBytes() * params.height) {}

void JPEGEncoder::Start() {
  if (!std::exchange(started_, true)) out_.WriteMarker(kSoi);
}

void JPEGEncoder::WriteSegment(uint8_t marker, ByteSpan body) {
  Expect(!coder_, eGXJPEGErrorMarkerAfterImageData);
  Start();
  out_.WriteSegment(marker, body);
  has_app14_ |= marker == kApp14;
}

void JPEGEncoder::FitTables() {
  Check(!coder_);
  fit_tables_ = true;
}

void JPEGEncoder::Begin() {
  const bool is_progressive = params_.process == Process::kProgressive;
  Start();
  out_.WriteQuantTables(std::span(params_.quantisers).first(params_.component_count));
  // In a sequential frame each row of MCUs is a restart interval of its own.
  out_.WriteRestartInterval(is_progressive ? 0 : plan_.frame.McuColumns());
  if (!has_app14_) WriteSegment(kApp14, App14Body(kOwnApp14Flags, TransformCode(params_.layout)));
  out_.WriteFrameHeader(plan_.frame);
  // The coder must come last: WriteSegment, called above for the APP14 segment, throws once there
  // is one.
  coder_ = is_progressive ? MakeProgressiveCoder(plan_, out_, params_.refinements)
                          : MakeSequentialCoder(plan_, out_, fit_tables_);
}

void JPEGEncoder::EncodeImage(ByteSpan pixels) {
  Check(!coder_ && pixels.size() == bytes_missing_);
  FitTables();
  WritePixels(pixels);
}

void JPEGEncoder::WritePixels(ByteSpan pixels) {
  Expect(pixels.size() <= bytes_missing_, eGXJPEGErrorWriteFailed);
  // An empty piece leaves before Begin, so segments can still follow it.
  if (pixels.empty()) return;
  if (!coder_) Begin();
  // Small pieces are gathered into a band of rows of MCUs, so that the workers code them side by
  // side; pieces of a band or more are coded where they lie.
  const size_t row_size = plan_.McuRowBytes();
  const size_t band_size = row_size * plan_.BandRows();
  while (!pixels.empty()) {
    // With rows of 1000 bytes and bands of 4000, a piece of 10500 has 10000 coded in place and 500
    // gathered. The next piece first fills that band with up to 3500.
    const bool in_place = partial_band_.empty() && pixels.size() >= band_size;
    const ByteSpan taken =
        pixels.first(in_place ? pixels.size() / row_size * row_size
                              : std::min(pixels.size(), band_size - partial_band_.size()));
    pixels = pixels.subspan(taken.size());
    bytes_missing_ -= taken.size();
    if (!in_place) {
      partial_band_.reserve(band_size);  // one band, and no more
      partial_band_.Append(taken);
    }
    if (in_place || partial_band_.size() == band_size || bytes_missing_ == 0) {
      coder_->Code(in_place ? taken : ByteSpan(partial_band_));
      partial_band_.clear();
    }
  }
  // This point is passed once: afterwards an empty piece returns early and a longer one is
  // refused.
  if (bytes_missing_ > 0) return;
  partial_band_ = Bytes();  // before the coder writes what it kept

  coder_->End();
  out_.WriteMarker(kEoi);
}

}  // namespace zolf::jpeg
