/*
 * Builds the settings that flattening reads, replacing resolutions and image sizes that are too
 * small with defaults. The setters adjust the object after New.
 */
#include "graphics/flatten/flat_settings.h"

#include "runtime/error.h"

namespace zolf::vexel {
namespace {

constexpr uint32_t kSmallestImageLimit = 10000;  // at or below it, the default applies
constexpr uint32_t kDefaultImageLimit = 5243000;

float OrDefault(float value, float fallback) { return value < 1 ? fallback : value; }

}  // namespace

Ref<FlatSettings> FlatSettings::New(uint32_t flags, float in_resolution, float ex_resolution,
                                    float gradient_limit, float third_resolution, float mesh_limit,
                                    uint32_t reserved) {
  Require(reserved == 0);
  auto settings = MakeRef<FlatSettings>();
  settings->flags_ = flags;
  settings->in_resolution_ = OrDefault(in_resolution, 150);
  settings->ex_resolution_ = OrDefault(ex_resolution, 300);
  settings->third_resolution_ = OrDefault(third_resolution, 800);
  // Unlike the resolutions, these two limits are stored as given, so a zero stays zero.
  settings->gradient_limit_ = gradient_limit;
  settings->mesh_limit_ = mesh_limit;
  return settings;
}

void FlatSettings::SetUseComplexRegions(bool use, uint16_t level, bool clip) {
  use_complex_regions_ = use;
  complexity_level_ = level;
  clip_complex_regions_ = clip;
}

void FlatSettings::SetMaxImageSize(uint32_t pixels) {
  // 10000 itself becomes 5243000 while 10001 is kept, so 0 asks for the default. FlatManager also
  // uses this value as its tile limit when the adaptive threshold is 0.
  max_image_size_ = pixels <= kSmallestImageLimit ? kDefaultImageLimit : pixels;
}

}  // namespace zolf::vexel
