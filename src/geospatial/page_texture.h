// A page drawn as the texture of its meshes on the globe: R, G, B, A pixels at a scale in percent,
// no more than 4096 pixels either way, handed to the 3D run time under the page's material name.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "threed/runtime_interface.h"
#include "zolf/document.h"

namespace zolf::geo {

inline constexpr double kGeoLargestTexture = 4096.0;

struct PD3DGeoPageImage {
  PD3DGeoPageImage() = default;
  ~PD3DGeoPageImage();
  PD3DGeoPageImage(const PD3DGeoPageImage&) = delete;
  PD3DGeoPageImage& operator=(const PD3DGeoPageImage&) = delete;

  uint8_t* pixels = nullptr;  // rows top down, 4 bytes a pixel
  int32_t byte_count = 0;
  int16_t width = 0;
  int16_t height = 0;
  bool busy = false;
};

bool PD3DGeoRenderPageImage(PD3DGeoPageImage& image, PDDoc doc, int32_t page, int32_t scale);
// A rendered image, or null when the page cannot be drawn.
std::unique_ptr<PD3DGeoPageImage> PD3DGeoMakePageImage(PDDoc doc, int32_t page, int32_t scale);
bool PD3DGeoSendPageImage(const PD3DGeoPageImage* image, XyvoInstance* instance,
                          std::string_view material);

}  // namespace zolf::geo
