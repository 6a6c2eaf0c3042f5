/*
 * Encodes packed rows of samples into a JPEG 2000 file. JPEG2000EncodeStmOpen settles the tile
 * size, checks the parameters and opens an Encoder, which gathers input until a whole row of tiles
 * is there and passes it to OpenJPEG tile by tile. The compressed codestream collects in memory.
 * Only when the input ends are the boxes built, with the colour specifications from SpecsToWrite,
 * and written to the sink ahead of the codestream.
 */
#include <algorithm>
#include <bit>

#include "codecs/filter.h"
#include "codecs/jpx/codestream.h"
#include "codecs/jpx/filters.h"
#include "runtime/limits.h"

namespace zolf {
namespace jpx {
namespace {

constexpr int kUsualReductions = 5;
constexpr uint32_t kDeepestSample = 16;
constexpr uint32_t kMostTiles = 65535;

// A quality stands for a signal-to-noise ratio, in decibels.
constexpr float kLowestRatio = 20;
constexpr float kRatioPerQuality = 0.35F;
constexpr uint32_t kBestQuality = 100;

// ---- Colour specifications

// The fields of a profile's header (ICC.1, 7.2).
constexpr size_t kClassOffset = 12;
constexpr size_t kSpaceOffset = 16;
constexpr size_t kConnectionOffset = 20;
constexpr size_t kSignatureOffset = 36;
constexpr size_t kTagCountOffset = 128;
constexpr size_t kTagSize = 12;

std::string_view FieldAt(ByteSpan profile, size_t offset) {
  // A field beyond the end comes back empty, so it equals no four-letter tag and a short profile
  // simply fails the tests.
  return offset + 4 <= profile.size() ? AsChars(profile).substr(offset, 4) : "";
}

bool HasTag(ByteSpan profile, std::string_view tag) {
  size_t offset = kTagCountOffset + 4;
  uint32_t count = FourCharacters(FieldAt(profile, kTagCountOffset));
  // The count comes from the profile itself, so the end of the data stops the walk as well.
  for (; count > 0 && offset < profile.size(); --count, offset += kTagSize) {
    if (FieldAt(profile, offset) == tag) return true;
  }
  return false;
}

// A grey or three-curve profile without tables (ISO/IEC 15444-1, I.3.2).
bool IsRestricted(ByteSpan profile) {
  const std::string_view device = FieldAt(profile, kClassOffset);
  const std::string_view space = FieldAt(profile, kSpaceOffset);
  const bool has_curves =
      space == "GRAY" ? HasTag(profile, "kTRC") : space == "RGB " && HasTag(profile, "rTRC");
  return FieldAt(profile, kSignatureOffset) == "acsp" && (device == "scnr" || device == "mntr") &&
         FieldAt(profile, kConnectionOffset) == "XYZ " && has_curves && !HasTag(profile, "A2B0");
}

bool IsProfile(const ColorSpec& spec) {
  return spec.method == ColorMethod::kRestrictedProfile || spec.method == ColorMethod::kAnyProfile;
}

// The most preferred first, followed by what simpler readers can fall back on.
Vector<ColorSpec> SpecsToWrite(const JpxEncodeParams& params) {
  const Vector<ColorSpec>& given = params.color_specs;
  Vector<ColorSpec> specs;
  bool has_enumerated = false;
  // The caller's list runs from least to most preferred, so it is walked backwards.
  for (auto spec = given.rbegin(); spec != given.rend(); ++spec) {
    ColorSpec& added = specs.emplace_back(*spec);
    if (IsProfile(added)) {
      added.method =
          IsRestricted(added.data) ? ColorMethod::kRestrictedProfile : ColorMethod::kAnyProfile;
    }
    has_enumerated |= added.method == ColorMethod::kEnumerated;
    if (params.only_one_profile) break;
    if (added.method != ColorMethod::kAnyProfile) continue;
    Bytes derived = derive_restricted_profile_hook(added.data);
    if (derived.empty()) continue;
    // This can move the elements of `specs` and leave `added` dangling, so nothing may use `added`
    // after it.
    specs.push_back({.method = ColorMethod::kRestrictedProfile, .data = std::move(derived)});
  }
  const size_t colors = params.palette ? params.palette->columns() : params.colors;
  if (!has_enumerated && !params.only_one_profile && (colors == 1 || colors == 3)) {
    specs.push_back({.space = colors == 1 ? kGreyscale : kSRgb});
  }
  // Starts high enough that the last one still gets at least 1. Two given, one of them a profile,
  // start at 2 + 1 + 1 = 4; with a derived profile and an enumerated space added, the four get 4,
  // 3, 2 and 1.
  size_t precedence = given.size() + 1 + std::count_if(given.begin(), given.end(), IsProfile);
  for (ColorSpec& spec : specs) spec.precedence = static_cast<int8_t>(precedence--);
  return specs;
}

// ---- The codestream

size_t RowBytes(const JpxEncodeParams& params) {
  // Rows are packed and padded to a whole byte: 3 pixels of 3 colours at 4 bits are 36 bits, hence
  // 5 bytes.
  return (size_t{params.width} * params.colors * params.bits_per_component + 7) / 8;
}

int CountReductions(const JpxEncodeParams& params) {
  const auto halvings = [](uint32_t length) {
    // The base-2 logarithm, rounded down. It is -1 for 0, which the clamp below turns into 0.
    return static_cast<int>(std::bit_width(length)) - 1;
  };
  const uint32_t smallest = params.resolution_progression_size;
  const int wanted =
      smallest > 0 ? halvings(std::max(params.width, params.height) / smallest) : kUsualReductions;
  // A 4000 by 3000 image with a smallest size of 500 gives 4000 / 500 = 8, so 3 halvings. The
  // shorter side of a tile sets the limit: 256 by 4 allows 2 at most.
  return std::clamp(wanted, 0, halvings(std::min(params.tile_width, params.tile_height)));
}

opj_cparameters_t CodecParameters(const JpxEncodeParams& params) {
  opj_cparameters_t codec;
  OpenJpeg().set_default_encoder_parameters(&codec);
  codec.tile_size_on = OPJ_TRUE;
  codec.cp_tdx = static_cast<int>(params.tile_width);
  codec.cp_tdy = static_cast<int>(params.tile_height);
  codec.numresolution = CountReductions(params) + 1;
  codec.prog_order = params.resolution_progression_size > 0 ? OPJ_RLCP : OPJ_LRCP;
  codec.tcp_mct = params.color_transform && params.colors >= 3 ? 1 : 0;
  codec.tcp_numlayers = 1;
  // An index that is slightly off is another colour altogether.
  if (params.lossless || params.palette) {
    // The rate stays at its default of 0, which OpenJPEG takes as no loss, and the wavelet stays
    // the reversible one.
    codec.cp_disto_alloc = 1;
    return codec;
  }
  codec.irreversible = 1;
  if (params.total_compressed_size > 0) {
    codec.cp_disto_alloc = 1;
    // OpenJPEG wants a compression ratio, not a size: 1,000,000 raw bytes with a target of 50,000
    // give 20.
    codec.tcp_rates[0] = static_cast<float>(RowBytes(params) * params.height) /
                         static_cast<float>(params.total_compressed_size);
  } else {
    const uint32_t quality = params.fast_quality > 0 ? params.fast_quality : params.quality;
    codec.cp_fixed_quality = 1;
    // Quality 50 asks for 20 + 0.35 * 50 = 37.5 dB; 100 and above ask for 55.
    codec.tcp_distoratio[0] =
        kLowestRatio + kRatioPerQuality * static_cast<float>(std::min(quality, kBestQuality));
  }
  return codec;
}

CodecImagePtr DescribeImage(const JpxEncodeParams& params) {
  Vector<opj_image_cmptparm_t> components(
      params.colors,
      {.dx = 1, .dy = 1, .w = params.width, .h = params.height, .prec = params.bits_per_component});
  CodecImagePtr image(
      OpenJpeg().image_tile_create(params.colors, components.data(), OPJ_CLRSPC_UNSPECIFIED));
  Require(image, kErrNoMemory);
  // OpenJPEG does not derive the extent of the image from its components, so it is set here.
  image->x1 = params.width;
  image->y1 = params.height;
  return image;
}

// Reads one sample from a big-endian packed row. At 12 bits, index 1 starts at bit 12 and ends
// with byte 2, so bytes 1 and 2 are joined and the mask drops the 4 bits of the sample before.
// With at most 16 bits a sample touches no more than 3 bytes, which fit in `value`.
uint16_t SampleAt(ByteSpan row, size_t index, size_t bits) {
  const size_t first_bit = index * bits;
  const size_t end_byte = (first_bit + bits + 7) / 8;
  uint32_t value = 0;
  for (size_t byte = first_bit / 8; byte < end_byte; ++byte) value = value << 8 | row[byte];
  return static_cast<uint16_t>(value >> (end_byte * 8 - first_bit - bits) & ((1u << bits) - 1));
}

// Compresses each row of tiles as it is completed. The file is written at the end, when the length
// of its codestream is known.
class Encoder : public EncodeFilter {
 public:
  Encoder(StmPtr sink, JpxEncodeParams params)
      : EncodeFilter(std::move(sink)),
        params_(std::move(params)),
        image_(DescribeImage(params_)),
        codec_(OpenJpeg().create_compress(OPJ_CODEC_J2K)),
        stream_(OpenJpeg().stream_create(kCodecBufferSize, OPJ_STREAM_WRITE)) {
    Require(codec_ && stream_, kErrNoMemory);
    // The library keeps this address, so the encoder must stay where it is while the stream is in
    // use. No function to free it is given, since the encoder owns the buffer.
    OpenJpeg().stream_set_user_data(stream_.get(), &codestream_, nullptr);
    OpenJpeg().stream_set_write_function(stream_.get(), Append);
    opj_cparameters_t parameters = CodecParameters(params_);
    Require(OpenJpeg().setup_encoder(codec_.get(), &parameters, image_.get()));
    ShareWork(codec_.get(), uint64_t{params_.tile_width} * params_.tile_height * params_.colors);
    Require(OpenJpeg().start_compress(codec_.get(), image_.get(), stream_.get()));
  }

 private:
  static OPJ_SIZE_T Append(void* bytes, OPJ_SIZE_T count, void* codestream) {
    // An error must not travel through the C library's frames. It is caught here and reported as
    // -1, OpenJPEG's sign of a failed write.
    const auto append = [&] {
      static_cast<Bytes*>(codestream)->Append({static_cast<const uint8_t*>(bytes), count});
    };
    return Try(append) == kNoError ? count : static_cast<OPJ_SIZE_T>(-1);
  }

  // The last band may be lower: 1000 rows in tiles of 256 give 256, 256, 256 and 232. After that
  // it is 0, which ends the loops in Encode and EncodeEnd.
  uint32_t BandRows() const { return std::min(params_.tile_height, params_.height - rows_done_); }
  size_t BandBytes() const { return RowBytes(params_) * BandRows(); }

  void Encode(ByteSpan bytes) override {
    while (!bytes.empty() && BandRows() > 0) {
      const size_t count = std::min(bytes.size(), BandBytes() - band_.size());
      band_.Append(bytes.first(count));
      bytes = bytes.subspan(count);
      if (band_.size() == BandBytes()) CompressBand();
    }
  }

  // Pads a band that was begun, then compresses blank ones until the height is reached, because
  // the codestream needs all its tiles. The codestream must be finished before its size is taken
  // for the container.
  void EncodeEnd() override {
    while (BandRows() > 0) CompressBand();
    Require(OpenJpeg().end_compress(codec_.get(), stream_.get()), kErrFileWrite);
    const FileHeader header = {params_.width, params_.height, static_cast<uint16_t>(params_.colors),
                               static_cast<uint8_t>(params_.bits_per_component),
                               params_.pixels_per_inch};
    const Container container = {.color_specs = SpecsToWrite(params_), .palette = params_.palette};
    sink().Write(WriteContainer(header, container, codestream_.size()));
    sink().Write(codestream_);
  }

  void CompressBand() {
    band_.resize(BandBytes());
    for (uint32_t x = 0; x < params_.width; x += params_.tile_width) {
      const uint32_t width = std::min(params_.tile_width, params_.width - x);
      params_.bits_per_component > 8 ? CompressTile<uint16_t>(x, width)
                                     : CompressTile<uint8_t>(x, width);
    }
    // Only after the last tile of the band, since BandRows depends on this count and CompressTile
    // calls it.
    rows_done_ += BandRows();
    band_.clear();
  }

  // The codec takes one component after another.
  template <class Sample>
  void CompressTile(size_t left, size_t width) {
    const size_t row_bytes = RowBytes(params_);
    Vector<Sample> planes;
    planes.reserve(width * BandRows() * params_.colors);
    for (size_t color = 0; color < params_.colors; ++color) {
      for (size_t y = 0; y < BandRows(); ++y) {
        // `left` counts pixels within the full row, so each row is taken whole and indexed from
        // its start.
        const ByteSpan row(&band_[y * row_bytes], row_bytes);
        for (size_t x = left; x < left + width; ++x) {
          const size_t index = x * params_.colors + color;
          planes.push_back(static_cast<Sample>(SampleAt(row, index, params_.bits_per_component)));
        }
      }
    }
    const auto size = static_cast<OPJ_UINT32>(planes.size() * sizeof(Sample));
    // Tiles are numbered from left to right, then downwards, which is the order in which
    // CompressBand produces them. OpenJPEG expects one byte for a sample of up to 8 bits and two
    // for a deeper one, hence the two sample types.
    Require(OpenJpeg().write_tile(codec_.get(), tiles_done_++,
                                  reinterpret_cast<OPJ_BYTE*>(planes.data()), size, stream_.get()),
            kErrFileWrite);
  }

  const JpxEncodeParams params_;
  Bytes codestream_;
  CodecImagePtr image_;
  CodecPtr codec_;
  CodecStreamPtr stream_;
  Bytes band_;
  uint32_t rows_done_ = 0;
  uint32_t tiles_done_ = 0;
};

// WriteContainer relies on these: counts that fit their fields, a value for each entry and column,
// and depths of at least 1, as they are stored less one.
bool IsUsable(const Palette& palette) {
  const auto is_depth = [](uint8_t depth) { return depth >= 1 && depth <= kDeepestSample; };
  return palette.entries > 0 && palette.entries <= limits::kJpxPaletteEntries &&
         palette.columns() > 0 && palette.columns() <= UINT8_MAX &&
         palette.values.size() == palette.entries * palette.columns() &&
         std::all_of(palette.depths.begin(), palette.depths.end(), is_depth);
}

bool IsUsable(const JpxEncodeParams& params) {
  const auto within = [](uint64_t value, uint64_t most) { return value >= 1 && value <= most; };
  // The order matters: the colour count is known not to be 0 before it divides the limit, and the
  // tile sides before they divide the image.
  return within(params.width, INT32_MAX) && within(params.height, INT32_MAX) &&
         within(params.colors, limits::kJpxComponents) &&
         within(params.bits_per_component, kDeepestSample) &&
         within(params.color_specs.size(), limits::kJpxColorSpecs / 2) &&
         within(uint64_t{params.tile_width} * params.tile_height,
                limits::kJpxPieceSamples / params.colors) &&
         within(uint64_t{DivideUp(params.width, params.tile_width)} *
                    DivideUp(params.height, params.tile_height),
                kMostTiles) &&
         (!params.palette || IsUsable(*params.palette));
}

}  // namespace
}  // namespace jpx

StmPtr JPEG2000EncodeStmOpen(StmPtr sink, JpxEncodeParams params) {
  // Must come before IsUsable, which needs real tile sides no larger than the image.
  if (params.tile_width == 0 || params.tile_width > params.width) params.tile_width = params.width;
  if (params.tile_height == 0 || params.tile_height > params.height)
    params.tile_height = params.height;
  if (!jpx::IsUsable(params)) return nullptr;
  StmPtr encoder;
  const KSErrorCode code =
      Try([&] { encoder = OpenFilter<jpx::Encoder>(std::move(sink), std::move(params)); });
  // Running out of memory is raised again; after another failure the caller gets null, as for
  // unusable parameters.
  Require(code != kErrNoMemory, code);
  return encoder;
}

}  // namespace zolf
