/*
 * Names the family of a colour space by its kind and profile, and gives the component count for a
 * family's name.
 */
#include "render/objects/color_family.h"

#include "render/resources/color_settings.h"

namespace zolf {

KSAtom FamilyName(const vexel::ColorSpace& space) {
  // By vexel::ColorFamily.
  constexpr KSAtom kNames[] = {atoms::DeviceGray, atoms::DeviceRGB, atoms::DeviceCMYK, atoms::Lab,
                               atoms::Separation, atoms::DeviceN,   atoms::Indexed};
  // Compared by address: only the working space object itself counts as the device space, not
  // another one with an equal profile.
  if (!space.IsProcess() || !space.profile() || WorkingSpace(space.family()).get() == &space) {
    return kNames[static_cast<int>(space.family())];
  }
  // Only a profile with calibration gets a Cal name; one component makes it CalGray.
  if (!space.profile()->calibration()) return atoms::ICCBased;
  return space.components() == 1 ? atoms::CalGray : atoms::CalRGB;
}

int32_t ComponentsOfFamily(KSAtom family) {
  switch (family) {
    case atoms::DeviceGray:
    case atoms::CalGray:
    case atoms::Indexed:
    case atoms::Separation:
      return 1;
    case atoms::DeviceRGB:
    case atoms::CalRGB:
    case atoms::Lab:
      return 3;
    case atoms::DeviceCMYK:
    case atoms::CalCMYK:
      return 4;
    default:
      return 0;
  }
}

}  // namespace zolf
