/*
 * Builds a new shading from a copy of the old one's info with the colour space swapped, leaving
 * the original unchanged.
 */
#include "color_conversion/shading_spaces.h"

namespace zolf::color_conversion {

Ref<const vexel::Shading> ReplaceColorSpace(const Ref<const vexel::Shading>& shading,
                                            Ref<const vexel::ColorSpace> space) {
  // A null shading comes back null; a null space gives back the shading itself.
  if (!shading || !space || space->family() != shading->info().color_space->family())
    return shading;
  vexel::ShadingInfo info = shading->info();
  info.color_space = std::move(space);
  auto moved = vexel::Shading::Make(std::move(info), shading->geometry());
  return moved ? moved : shading;
}

}  // namespace zolf::color_conversion
