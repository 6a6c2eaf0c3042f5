/*
 * Wraps JPEGDecoder as a stream filter that gives interleaved pixel rows. Opening builds the
 * filter, whose decoder reads the header at once; application segments met on the way amend the
 * caller's parameters, and only then are transform and upsampling settled. After that, reads pull
 * one band at a time, either straight into the caller's buffer with the excess kept in band_, or
 * wholly into band_ to be shown in place. Decoder errors are turned into the library's own on the
 * way out.
 */
#include "codecs/jpeg/decode_filter.h"

#include "codecs/filter.h"
#include "codecs/jpeg/decoder.h"
#include "runtime/error.h"

namespace zolf {
namespace jpeg {
namespace {

// The values are those of the ColorTransform parameter, which ChooseTransform compares with them,
// and of DCTDecodeInfo::color_transform.
enum Transform : uint8_t { kNoTransform, kYCbCr, kYcck };
enum UpsamplingChoice { kReplicateChoice = 1, kSmoothChoice = 2, kLinearChoice = 3 };

// The failures of a source that the caller must hear of. Any other just ends the data.
bool IsPassedOn(KSErrorCode code) {
  constexpr KSErrorCode kInterrupted = 8;
  return code == kErrBytesNotReady || code == kErrStreamRead || code == kInterrupted;
}

// Returns 0, which ends the data, when the window is empty and the source's error is not one to
// pass on.
size_t ReadSome(Stream& source, uint8_t* bytes, size_t size, bool stop_at_end_marker) {
  const ByteSpan window = source.Window();
  if (window.empty() && IsPassedOn(source.error())) Raise(source.error());
  size = std::min(size, window.size());
  if (stop_at_end_marker) {
    // Any byte that could be the last of the image is the last of this read.
    const size_t end = AsChars(window.first(size)).find(static_cast<char>(kEoi));
    // With FF D9 41 42 in the window this reads two bytes and leaves 41 42 in the source. The same
    // byte value earlier in the image only makes a read shorter.
    if (end != std::string_view::npos) size = end + 1;
  }
  std::copy_n(window.begin(), size, bytes);
  source.Consume(size);
  return size;
}

// Undoes the way in which the DCTEncode filter scales its luminance table.
float EstimateQualityFactor(const QuantSpec& table) {
  using Known = std::pair<int, float>;
  constexpr Known kByLastStep[] = {{1, 0.0f},  {3, 0.025f}, {8, 0.075f}, {12, 0.15f}, {20, 0.25f},
                                   {31, 0.4f}, {39, 0.5f},  {50, 0.65f}, {59, 0.76f}};
  constexpr Known kByFirstStep[] = {{16, 1.0f}, {18, 1.3f}, {20, 1.5f}, {27, 2.4f}, {32, 3.0f}};
  const int first = table.front();
  const int last = table.back();
  // The last entry decides while it is below 64, the first one from there on. Steps missing from
  // the lists are interpolated: a last entry of 40 gives 161 / 3 = 53 in whole numbers, then 53 /
  // 103, about 0.51; a first entry of 24 gives 16 * 0.125 = 2.
  if (last < 64) {
    for (const auto& [step, factor] : kByLastStep) {
      if (step == last) return factor;
    }
    return static_cast<float>((last >= 12 ? (4 * last + 1) / 3 : last) / 103.0);
  }
  for (const auto& [step, factor] : kByFirstStep) {
    if (step == first) return factor;
  }
  return static_cast<float>(first >= 16 ? (first - 8) * 0.125 : first * 0.0625);
}

Bytes WholeSegment(uint8_t marker, ByteSpan body) {
  // The length field counts its own two bytes but not the marker: a body of 12 bytes is stored
  // with 00 0E.
  const size_t length = body.size() + 2;
  Bytes segment = {kMarkerPrefix, marker, static_cast<uint8_t>(length >> 8),
                   static_cast<uint8_t>(length)};
  segment.Append(body);
  return segment;
}

// The parameters, as the image's application segments amend them.
class Choices {
 public:
  // Keeps a reference to `params`, and starts from its values. ChooseUpsampling and
  // ChooseTransform give the final answer only once OnAppMarker has seen the header's segments.
  Choices(const DCTDecodeParams& params, DCTDecodeInfo* info)
      : params_(params),
        info_(info),
        transform_(params.color_transform),
        upsampling_(params.upsampling) {}

  void OnAppMarker(uint8_t marker, ByteSpan body) {
    // An APP14 segment of full size is never offered to keep_marker, even if it does not parse; a
    // shorter one is.
    if (marker == kApp14 && body.size() >= App14::kSize) {
      if (const std::optional<App14> app14 = App14::Parse(body)) Amend(*app14);
    } else if (info_ && params_.keep_marker && params_.keep_marker(marker, body)) {
      info_->saved_markers.push_back(WholeSegment(marker, body));
    }
  }

  JPEGErrorCallback ErrorCallback() const {
    if (!params_.refuse_damaged_data) return {};
    return [](GXJPEGError) { return false; };
  }

  OutputMode ChooseMode() const {
    constexpr OutputMode kModes[] = {OutputMode::kSamples, OutputMode::kHalf, OutputMode::kQuarter};
    return kModes[std::clamp(params_.reduction, 0, DCTDecodeParams::kMaxReduction)];
  }

  // A negative parameter wins over APP14 only if the first component's horizontal factor is 2: -3
  // then means linear. Otherwise upsampling_ counts, and if no segment has replaced the negative
  // value there, it matches neither choice and chroma is replicated.
  Upsampling ChooseUpsampling(const Frame& frame) const {
    const bool forced = params_.upsampling < 0 && params_.upsampling >= -kLinearChoice &&
                        frame.components[0].h == 2;
    const int choice = forced ? -params_.upsampling : upsampling_;
    if (choice == kSmoothChoice) return Upsampling::kSmooth;
    return choice == kLinearChoice ? Upsampling::kLinear : Upsampling::kReplicate;
  }

  // Three components are taken as YCbCr unless the transform is 0, even if none was given. Four
  // are taken as YCCK for 1 as well as 2, but stay as they are when none was given.
  Transform ChooseTransform(const Frame& frame) const {
    const bool given = transform_ != DCTDecodeParams::kTransformNotGiven;
    Require(!given || (transform_ >= kNoTransform && transform_ <= kYcck), kErrJpegCodec);
    if (transform_ == kNoTransform) return kNoTransform;
    if (frame.component_count == 3) return kYCbCr;
    return frame.component_count == 4 && given ? kYcck : kNoTransform;
  }

 private:
  // The flags opt out: a segment without them replaces both parameters. It can ask for replication
  // or smoothing, not for linear interpolation.
  void Amend(App14 app14) {
    if ((app14.flags & App14::kNoUpsamplingChoice) == 0) {
      upsampling_ = app14.flags & App14::kReplicateChroma ? kReplicateChoice : kSmoothChoice;
    }
    if ((app14.flags & App14::kNoTransformChoice) == 0) transform_ = app14.transform;
  }

  const DCTDecodeParams& params_;
  DCTDecodeInfo* info_;
  int transform_;
  int upsampling_;
};

void Describe(const MarkerReader& header, Transform transform, DCTDecodeInfo& info) {
  const Frame& frame = header.frame();
  info.quality_factor = EstimateQualityFactor(header.quant_table(0).value_or(QuantSpec{}));
  // These are the frame's own dimensions, not those left after a reduction.
  info.width = static_cast<uint16_t>(frame.width);
  info.height = static_cast<uint16_t>(frame.height);
  info.component_count = static_cast<uint8_t>(frame.component_count);
  info.color_transform = transform;
  info.process =
      static_cast<uint8_t>(static_cast<int>(frame.process) - static_cast<int>(Process::kBaseline));
  info.reducible = IsSimpleLayout(frame, ColorKind::kAutomatic);
}

class DCTDecodeFilter final : public DecodeFilter {
 public:
  // The decoder reads from source() while it is being constructed, which works because the base
  // class, holding the stream, is initialised first.
  DCTDecodeFilter(StmPtr encoded, Choices choices, DCTDecodeInfo* info, bool uncached)
      : DecodeFilter(std::move(encoded)),
        decoder_(
            [this, uncached](uint8_t* bytes, size_t size) {
              return ReadSome(source(), bytes, size, uncached);
            },
            {.mode = choices.ChooseMode(), .on_error = choices.ErrorCallback()},
            [&](uint8_t marker, ByteSpan body) { choices.OnAppMarker(marker, body); }) {
    const Frame& frame = decoder_.header().frame();
    const Transform transform = choices.ChooseTransform(frame);
    decoder_.SetChromaUpsampling(choices.ChooseUpsampling(frame));
    decoder_.SetOutputColorSpace(transform == kNoTransform ? ColorKind::kNative
                                                           : ColorKind::kAutomatic);
    // The choice already weighs the APP14 segment, whose code its flags may tell us to ignore.
    if (transform != kNoTransform) decoder_.SetColorTransform(ColorTransform::kLuminanceChroma);
    if (info) Describe(decoder_.header(), transform, *info);
  }

 private:
  // Leftovers go out before a new band is decoded. If `out` is shorter than a row, DecodeBand
  // returns 0 with the whole band in band_, and the copy below hands it over piecemeal: a row of
  // 300 bytes takes three reads of 100.
  size_t Decode(MutableByteSpan out) override {
    size_t count = 0;
    if (undelivered_.empty()) count = DecodeBand(out);
    if (count == 0) {
      count = std::min(out.size(), undelivered_.size());
      std::copy_n(undelivered_.begin(), count, out.begin());
      undelivered_ = undelivered_.subspan(count);
    }
    if (undelivered_.empty() && !decoder_.HasMoreRows()) EndData();
    return count;
  }

  // The window shows each band where it was decoded.
  ByteSpan DecodeInPlace() override {
    if (undelivered_.empty() && decoder_.HasMoreRows()) {
      // Finding the band's size can read the next scan, and so meet damage too. The band's
      // buffer is the filter's own, and its lack is the library's.
      band_.ResizeForOverwrite(RaisingDecoderErrors([&] { return BandSize(); }));
      RaisingDecoderErrors([&] { DecodeRows(band_.data()); });
      undelivered_ = band_;
    }
    // All that is left goes out with this call, so the end can be declared without looking at
    // undelivered_. The returned span points into band_ and holds until that is next resized.
    if (!decoder_.HasMoreRows()) EndData();
    return std::exchange(undelivered_, {});
  }

  size_t BandSize() {
    const JPEGImageInfo image = decoder_.GetInfo();
    return decoder_.GetCurrentBand().rows * image.width * image.channel_count;
  }

  void DecodeRows(uint8_t* pixels) {
    const JPEGImageInfo image = decoder_.GetInfo();
    decoder_.DecodeRows(OutputDescriptor::Interleaved(pixels, image.channel_count,
                                                      image.width * image.channel_count));
  }

  // Decodes straight into `out` the rows of the band that fit there, and gives their size. The
  // others wait in band_.
  size_t DecodeBand(MutableByteSpan out) {
    const JPEGImageInfo image = decoder_.GetInfo();
    const size_t row_size = image.width * image.channel_count;
    const size_t rows = RaisingDecoderErrors([&] { return decoder_.GetCurrentBand().rows; });
    // With 8 rows of 300 bytes and room for 1000, 3 rows go to `out` and 5 to band_, and 900 is
    // returned.
    const size_t fitting = std::min(rows, out.size() / row_size);
    // Room for a whole band at once: the spill's size changes with each read, and growing it
    // by doubling would hold twice a band.
    band_.reserve(rows * row_size);
    band_.ResizeForOverwrite((rows - fitting) * row_size);
    OutputDescriptor target =
        OutputDescriptor::Interleaved(out.data(), image.channel_count, row_size);
    // Row `fitting` lands at the start of band_. The pointer is taken after the resize, which may
    // move the buffer.
    if (fitting < rows) target = target.SpillingAt(fitting, band_.data());
    RaisingDecoderErrors([&] { decoder_.DecodeRows(target); });
    // Set only after the rows are written, so that a failed decode leaves nothing to deliver.
    undelivered_ = band_;
    return fitting * row_size;
  }

  JPEGDecoder decoder_;
  Bytes band_;
  // A view into band_, which may be resized only while this is empty.
  ByteSpan undelivered_;
};

}  // namespace
}  // namespace jpeg

StmPtr DCTDecodeStmOpen(StmPtr source, const DCTDecodeParams& params, DCTDecodeInfo* info,
                        bool uncached, KSErrorCode* refusal) {
  if (refusal) *refusal = kNoError;
  if (!source) return nullptr;
  if (info) *info = {};
  StmPtr filter;
  const KSErrorCode code = Try([&] {
    filter = jpeg::RaisingDecoderErrors([&] {
      return MakeStream<jpeg::DCTDecodeFilter>(std::move(source), jpeg::Choices(params, info), info,
                                               uncached);
    });
  });
  if (code != kNoError) LogHandledError(code, __FILE_NAME__, __LINE__);
  // Raised before `refusal` is set, which therefore still says kNoError when this function raises.
  if (jpeg::IsPassedOn(code)) Raise(code);
  if (refusal) *refusal = code;
  return filter;
}

}  // namespace zolf
