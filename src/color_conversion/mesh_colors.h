// The colours of a mesh shading's data (free-form, lattice-form, Coons and tensor-product
// meshes), passed through a conversion while flags and coordinates stay as they are.
#pragma once

#include <span>

#include "graphics/model/color_converter.h"
#include "graphics/model/function.h"

namespace zolf::color_conversion {

struct MeshLayout {
  int shading_type = 4;  // 4 to 7
  int bits_per_coordinate = 8;
  int bits_per_component = 8;
  int bits_per_flag = 8;  // unused for type 5
  // The decoding of each colour component of the data.
  std::span<const vexel::Interval> decode;
};

// The data again, with each colour converted and written in `bits` bits a component over 0 to 1
// (the destination's own ranges); a record cut short at the end is dropped.
Bytes ConvertMeshColors(ByteSpan data, const MeshLayout& layout,
                        const vexel::ColorConverter& converter, int components, int bits);

}  // namespace zolf::color_conversion
