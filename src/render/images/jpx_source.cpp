// The colours of JPEG 2000 images.

#include "render/images/jpx_source.h"

#include "cos/streams/filters.h"
#include "cos/streams/stream_access.h"
#include "document/pages/page_errors.h"
#include "render/images/image_entries.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

using kce::Profile;
using kce::ProfileSpace;
using vexel::ColorSpace;

constexpr std::array<float, 3> kD50 = {0.9642f, 1, 0.8249f};

// ISO 22028-2.
constexpr kce::Calibration kRommRgb = {
    .white_point = kD50,
    .gamma = {1.8f, 1.8f, 1.8f},
    .matrix = {0.7977f, 0.2880f, 0, 0.1352f, 0.7119f, 0, 0.0313f, 0.0001f, 0.8249f}};

// Null for a space that is not known here.
Ref<const ColorSpace> OwnColorSpace(const ResourceScope& scope, const jpx::ColorSpec& spec,
                                    int depth) {
  if (spec.method != jpx::ColorMethod::kEnumerated) {
    return ColorSpace::Calibrated(Profile::FromData(spec.data));
  }
  switch (spec.space) {
    case jpx::kCmyk:
      return scope.colors.DeviceSpace(vexel::ColorFamily::kCmyk);
    case jpx::kGreyscale:
      return ColorSpace::Calibrated(Profile::SrgbGray());
    case jpx::kSRgb:
    case jpx::kSYcc:
    case jpx::kESYcc:
      return ColorSpace::Calibrated(Profile::Srgb());
    case jpx::kESRgb:
    case jpx::kRommRgb:
      return ColorSpace::Calibrated(JpxEnumeratedRgbProfile(spec.space));
    case jpx::kCieLab: {
      const Vector<vexel::Interval> ranges = LabRanges(spec, depth);
      return ColorSpace::Calibrated(Profile::FromCalibration(
          ProfileSpace::kLab,
          {.white_point = kD50,
           .range = {ranges[1].min, ranges[1].max, ranges[2].min, ranges[2].max}}));
    }
    default:
      return nullptr;
  }
}

std::optional<vexel::ColorFamily> DeviceFamilyOf(size_t components) {
  switch (components) {
    case 1:
      return vexel::ColorFamily::kGray;
    case 3:
      return vexel::ColorFamily::kRgb;
    case 4:
      return vexel::ColorFamily::kCmyk;
    default:
      return std::nullopt;
  }
}

Bytes EightBitPalette(const jpx::Palette& palette) {
  Bytes table;
  for (size_t entry = 0; entry < palette.entries; ++entry) {
    for (size_t column = 0; column < palette.columns(); ++column) {
      const uint64_t most = (uint64_t{1} << palette.depths[column]) - 1;
      table.push_back(static_cast<uint8_t>(
          (palette.At(entry, column) * uint64_t{UINT8_MAX} + most / 2) / most));
    }
  }
  return table;
}

// A codestream may lie behind other filters, which are undone first; nothing when JPXDecode is
// not the last filter.
std::optional<Bytes> ReadCodestream(CosStream stream) {
  const std::optional<CosValue> external = stream.Find(atoms::FFilter);
  const CosValue names = external.value_or(stream.Get(atoms::Filter));
  if (names.IsName(atoms::JPXDecode)) return stream.ReadAll(kCosOpenUnfiltered);
  const CosArray filters = names;
  const int32_t last = filters.size() - 1;
  if (last < 0 || last >= limits::kFiltersPerStream || !filters[last].IsName(atoms::JPXDecode)) {
    return std::nullopt;
  }
  if (last == 0) return stream.ReadAll(kCosOpenUnfiltered);
  const CosValue params = external
                              ? stream.Get(atoms::FDecodeParms)
                              : stream.Find(atoms::DecodeParms).value_or(stream.Get(atoms::DP));
  const CosArray each_params = params;
  StmPtr data = CosStreamOpenInternal(stream, kCosOpenUnfiltered);
  for (int32_t i = 0; i < last; ++i) {
    data =
        CosBuildFilterChain(std::move(data), filters[i], each_params ? each_params[i] : CosValue(),
                            FilterDirection::kDecode, {.doc = stream.Doc()});
  }
  Bytes codestream;
  data->ReadAll(codestream, limits::kWholeStreamBytes);
  // What the filters before it could not decode is damage, which the codestream's reading meets.
  if (IsPassingError(data->error())) Raise(data->error());
  return codestream;
}

}  // namespace

Ref<const kce::Profile> JpxEnumeratedRgbProfile(uint32_t space) {
  if (space == jpx::kESRgb) return Profile::ExtendedSrgb();
  if (space == jpx::kRommRgb) return Profile::FromCalibration(ProfileSpace::kRgb, kRommRgb);
  return nullptr;
}

Vector<vexel::Interval> LabRanges(const jpx::ColorSpec& spec, int depth) {
  const auto half = uint32_t{1} << (std::min(depth, 32) - 1);
  const std::array<uint32_t, 6> values =
      spec.lab ? spec.lab->ranges_and_offsets
               : std::array<uint32_t, 6>{100, 0, 170, half, 200, half / 2 + half / 4};
  Vector<vexel::Interval> ranges;
  for (size_t i = 0; i < values.size(); i += 2) {
    const float range = values[i], least = -range * values[i + 1] / (2.f * half - 1);
    ranges.push_back({least, least + range});
  }
  return ranges;
}

std::optional<JpxSource> JpxSource::Open(CosStream stream) {
  std::optional<Bytes> codestream;
  JpxSource source;
  const KSErrorCode error = Try([&] {
    codestream = ReadCodestream(stream);
    if (codestream) source.image = MakeRef<jpx::Image>(std::move(*codestream));
  });
  if (!error && !codestream) return std::nullopt;
  if (IsPassingError(error)) Raise(error);
  return error ? std::nullopt : std::optional(std::move(source));
}

void JpxSource::DescribeColor(const ResourceScope& scope, Ref<const ColorSpace> stated,
                              vexel::ImageInfo& info) {
  // Every depth up to 8 bits is delivered at 8, so that a codestream of 5 to 7 bits keeps all its
  // levels, as other readers draw them; deeper ones are reduced to 8.
  info.bits_per_component = 8;
  if (stated && stated->family() == vexel::ColorFamily::kIndexed) {
    Require(image->color_channels() == 1, kErrBadColorSpace);
    format.indices = true;
    info.color_space = std::move(stated);
    return;
  }

  // The dictionary's space holds over the colour box (ISO 32000-1, 8.9.5.4), and a codestream
  // without either is taken as gray, RGB or CMYK by its components.
  const jpx::ColorSpec* spec = image->FindColorSpec();
  const int depth = image->MaxBitDepth();
  const bool is_stated = stated != nullptr;
  if (is_stated) {
    info.color_space = std::move(stated);
    const auto wanted = static_cast<size_t>(info.ColorComponents());
    if (wanted != image->color_components()) image->TakeColorComponents(wanted);
  } else if (spec) {
    info.color_space = OwnColorSpace(scope, *spec, depth);
  } else {
    const std::optional<vexel::ColorFamily> family = DeviceFamilyOf(image->color_components());
    Require(family, kErrBadColorSpace);
    info.color_space = scope.colors.DeviceSpace(*family);
  }
  Require(
      info.color_space && static_cast<size_t>(info.ColorComponents()) == image->color_components(),
      kErrBadColorSpace);

  // What the box says of the samples' encoding goes with its space: under the dictionary's space
  // they are that space's colours as they stand.
  if (!is_stated && spec && spec->method == jpx::ColorMethod::kEnumerated &&
      info.ColorComponents() == 3) {
    is_ycc = spec->space == jpx::kSYcc || spec->space == jpx::kESYcc;
    if (spec->space == jpx::kCieLab) info.decode = LabRanges(*spec, depth);
  }
  if (image->palette()) {
    palette = EightBitPalette(*image->palette());
    Require(!palette.empty(), kErrBadColorSpace);
    format = {.bits = 16, .indices = true};
  }
}

}  // namespace zolf
