// The geospatial 3D conversion: a document's pages and georeferenced zones as a textured scene of
// the earth in a 3D run-time instance that the caller gives; behind selectors 34 to 36 of "PD3D".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "threed/runtime_interface.h"
#include "zolf/document.h"
#include "zolf/text.h"

namespace zolf::geo {

struct PD3DGeoPageMaterial {
  std::string name;  // "Material%d"
  int32_t page = 0;
};

struct PD3DGeospatialConverter {
  XyvoInstance* instance = nullptr;  // not owned
  // The material names of the last conversion, kept until the next one.
  std::vector<PD3DGeoPageMaterial> pages;
};

inline constexpr uint32_t kGeoConversionParameterCount = 8;

// 0 for success, 1 for failure; a failed argument check is reported as an assertion.
int32_t PD3DGeospatialConverterCreate(PD3DGeospatialConverter** converter, XyvoInstance* instance);
int32_t PD3DGeospatialConverterDestroy(PD3DGeospatialConverter* converter);
// parameters[0] must be 8; [1] is the refinement density and [2] the image scale in percent.
int32_t PD3DGeospatialConvert(PD3DGeospatialConverter* converter, PDDoc* doc, KSText* extension,
                              const uint32_t* parameters);

}  // namespace zolf::geo
