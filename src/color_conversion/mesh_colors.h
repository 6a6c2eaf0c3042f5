// The colours of a mesh shading's data (free-form, lattice-form, Coons and tensor-product
// meshes), passed through a conversion while flags and coordinates stay as they are.
#pragma once

#include <functional>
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

// How one decoded colour of the data becomes `components` values over 0 to 1.
using MeshColorMap = std::function<void(const float* in, float* out)>;

// The data again, with each colour mapped and written in `bits` bits a component over 0 to 1 (the
// destination's own ranges); a record cut short at the end is dropped.
Bytes MapMeshColors(ByteSpan data, const MeshLayout& layout, const MeshColorMap& map,
                    int components, int bits);

}  // namespace zolf::color_conversion
