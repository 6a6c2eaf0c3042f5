// How a flattening port turns transparency into opaque graphics: which resolutions its pixels
// take, how far it goes with vector regions before it falls back to pixels, and how large an
// image it may make.
#pragma once

#include <cstdint>

#include "runtime/memory.h"

namespace zolf::vexel {

// Flag bits of flattening settings.
enum FlatSettingsFlag : uint32_t {
  kFlatTextToOutlines = 0x01,     // text that transparency touches becomes filled outlines
  kFlatSwitch1 = 0x02,            // kept for the callers that set it; changes nothing here
  kFlatSwitch2 = 0x04,            // kept for the callers that set it; changes nothing here
  kFlatPreserveOverprint = 0x10,  // overprint passes on to the target instead of being simulated
  kFlatStrokesToOutlines = 0x20,  // strokes that transparency touches become filled outlines
  kFlatRasterizeAll = 0x40,       // balance 0: the whole page becomes pixels
};

// What a port needs to know to flatten. Built once and shared by the ports of a page's tiles.
class FlatSettings final : public RefCounted {
 public:
  // Resolutions are in pixels per inch; values below 1 take 150, 300 and 800. `gradient_limit`
  // and `mesh_limit` bound the steps a smooth shading takes in the vector form (2 and 36 by
  // custom); `reserved` must be 0.
  static Ref<FlatSettings> New(uint32_t flags, float in_resolution, float ex_resolution,
                               float gradient_limit, float third_resolution, float mesh_limit,
                               uint32_t reserved);

  // With `use`, at most `level` atomic regions make a flattened area vector and more make it
  // pixels; without it no such limit applies. `clip` clips such pixels to the area's own outline
  // rather than to its box.
  void SetUseComplexRegions(bool use, uint16_t level, bool clip);
  // Pixels of one image, at most; values of 10000 or less take 5243000.
  void SetMaxImageSize(uint32_t pixels);
  // The complexity above which the adaptive tiler splits a tile.
  void SetAdaptiveThreshold(uint32_t threshold) { adaptive_threshold_ = threshold; }

  uint32_t flags() const { return flags_; }
  bool Has(FlatSettingsFlag flag) const { return (flags_ & flag) != 0; }
  float in_resolution() const { return in_resolution_; }  // gradients, meshes and images
  float ex_resolution() const { return ex_resolution_; }  // line art and text
  float third_resolution() const { return third_resolution_; }
  float gradient_limit() const { return gradient_limit_; }
  float mesh_limit() const { return mesh_limit_; }
  bool use_complex_regions() const { return use_complex_regions_; }
  uint16_t complexity_level() const { return complexity_level_; }
  bool clip_complex_regions() const { return clip_complex_regions_; }
  uint32_t max_image_size() const { return max_image_size_; }
  uint32_t adaptive_threshold() const { return adaptive_threshold_; }

 private:
  uint32_t flags_ = 0;
  float in_resolution_ = 150, ex_resolution_ = 300, third_resolution_ = 800;
  float gradient_limit_ = 2, mesh_limit_ = 36;
  bool use_complex_regions_ = false;
  uint16_t complexity_level_ = 0xFFFF;
  bool clip_complex_regions_ = false;
  uint32_t max_image_size_ = 5243000;
  uint32_t adaptive_threshold_ = 0;
};

}  // namespace zolf::vexel
