/*
 * Undoes the filters in front of a final JPXDecode, parses the code stream they yield, and derives
 * a colour space from it. An embedded or enumerated profile is preferred, and the device space for
 * the channel count is the fallback. The result is filled in as the last step inside Try, so a
 * failure on the way leaves it empty.
 */
#include "color_conversion/layered_jpx.h"

#include "codecs/jpx/image.h"
#include "cos/streams/filters.h"
#include "cos/streams/stream_access.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorFamily;
using vexel::ColorSpace;

// Null means that the image names no colour space, or an enumerated one other than the three
// handled here; ReadLayeredJpx then falls back on a device space.
Ref<const kce::Profile> ProfileOf(const jpx::Image& image) {
  const jpx::ColorSpec* spec = image.FindColorSpec();
  if (!spec) return nullptr;
  if (spec->method == jpx::ColorMethod::kRestrictedProfile ||
      spec->method == jpx::ColorMethod::kAnyProfile)
    return kce::Profile::FromData(spec->data);
  if (spec->space == jpx::kSRgb || spec->space == jpx::kSYcc) return kce::Profile::Srgb();
  if (spec->space == jpx::kGreyscale) return kce::Profile::SrgbGray();
  return nullptr;
}

}  // namespace

std::optional<LayeredJpx> ReadLayeredJpx(CosStream stream) {
  const CosArray filters = stream.Get(atoms::Filter).AsArray();
  // Without a Filter array, last is 0 and fails the next test, as does an array holding JPXDecode
  // alone. Two filters give last = 1, the smallest case accepted.
  const int32_t last = filters ? filters.size() - 1 : 0;
  if (last < 1 || last >= limits::kFiltersPerStream || !filters[last].IsName(atoms::JPXDecode))
    return std::nullopt;
  const CosArray params = stream.Find(atoms::DecodeParms).value_or(stream.Get(atoms::DP)).AsArray();
  std::optional<LayeredJpx> result;
  Try([&] {
    StmPtr data = CosStreamOpenInternal(stream, kCosOpenUnfiltered);
    // Stops before index last, so the JPXDecode filter itself is not run and ReadAll yields the
    // still encoded code stream.
    for (int32_t i = 0; i < last; ++i)
      data = CosBuildFilterChain(std::move(data), filters[i], params ? params[i] : CosValue(),
                                 FilterDirection::kDecode, {.doc = stream.Doc()});
    Bytes codestream;
    data->ReadAll(codestream, limits::kWholeStreamBytes);
    const Ref<const jpx::Image> read = MakeRef<jpx::Image>(std::move(codestream));
    const jpx::Image& image = *read;
    if (image.palette()) return;
    Ref<const ColorSpace> space;
    // A profile whose channel count differs from the image's colour channels is dropped, since
    // samples could not be matched to its components.
    if (Ref<const kce::Profile> profile = ProfileOf(image);
        profile && static_cast<size_t>(profile->channels()) == image.color_channels())
      space = ColorSpace::Calibrated(std::move(profile));
    if (!space) {
      switch (image.color_channels()) {
        case 1:
          space = ColorSpace::DeviceGray();
          break;
        case 3:
          space = ColorSpace::DeviceRgb();
          break;
        case 4:
          space = ColorSpace::DeviceCmyk();
          break;
        default:
          return;
      }
    }
    result = LayeredJpx{std::move(space), image.DeliveredBits(), read};
  });
  return result;
}

}  // namespace zolf::color_conversion
