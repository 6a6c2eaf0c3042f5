#include "render/objects/color_family.h"

#include "render/resources/color_settings.h"

namespace zolf {

KSAtom FamilyName(const vexel::ColorSpace& space) {
  // By vexel::ColorFamily.
  constexpr KSAtom kNames[] = {atoms::DeviceGray, atoms::DeviceRGB, atoms::DeviceCMYK, atoms::Lab,
                               atoms::Separation, atoms::DeviceN,   atoms::Indexed};
  if (!space.IsProcess() || !space.profile() || WorkingSpace(space.family()).get() == &space) {
    return kNames[static_cast<int>(space.family())];
  }
  if (!space.profile()->calibration()) return atoms::ICCBased;
  return space.components() == 1 ? atoms::CalGray : atoms::CalRGB;
}

}  // namespace zolf
