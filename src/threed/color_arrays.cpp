/*
 * Converts between a DeviceRGB colour array and three 16.16 components; reading takes all three
 * numbers or nothing, and writing emits the stored values without clamping them to 0 to 1.
 */
#include "threed/color_arrays.h"

#include <cmath>
#include <string_view>

#include "values/geometry/fixed.h"

namespace zolf::threed {
namespace {
constexpr std::string_view kDeviceRgb = "DeviceRGB";
}

std::optional<PD3DRgb> PD3DReadRgbColor(CosValue value) {
  const CosArray array = value.AsArray();
  const std::optional<CosName> space = array[0].AsCosName();
  if (array.size() < 4 || !space || space->Text() != kDeviceRgb) return std::nullopt;
  PD3DRgb color;
  for (int index = 0; index < 3; ++index) {
    const std::optional<double> component = array[index + 1].AsNumber();
    if (!component) return std::nullopt;
    // Rounds to the nearest 1/65536 and saturates, so 0.5 becomes 32768 and a huge number becomes
    // the limit.
    color[index] = SaturateFixed(std::llround(*component * 65536.0));
  }
  return color;
}

CosArray PD3DRgbColorToCosObj(CosDoc doc, const PD3DRgb& color) {
  const CosArray array = CosArray::New(doc);
  array.Append(CosValue::Name(CosName::FromText(doc, kDeviceRgb)));
  for (const KSFixed component : color) array.Append(CosValue::Real(KSFixedToDouble(component)));
  return array;
}

}  // namespace zolf::threed
