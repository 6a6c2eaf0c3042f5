// Conversion of colours from one profile to another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "color/profile.h"

namespace zolf::kce {

enum class Intent : uint8_t {
  kPerceptual = 0,
  kRelativeColorimetric = 1,
  kSaturation = 2,
  kAbsoluteColorimetric = 3,
};

struct TransformOptions {
  Intent intent = Intent::kRelativeColorimetric;
  bool black_point_compensation = true;

  bool operator==(const TransformOptions&) const = default;
};

// An immutable transform that any thread may use.
class Transform : public RefCounted {
 public:
  // The transform from the process's cache, made if need be; null when the profiles cannot be
  // linked.
  static Ref<const Transform> Get(const Ref<const Profile>& source,
                                  const Ref<const Profile>& destination,
                                  TransformOptions options = {});

  // One colour. Components run from 0 to 1, except those of Lab, which are L*, a* and b*.
  virtual void Apply(const float* source, float* destination) const = 0;
  // Interleaved 8-bit pixels; Lab is L* x 2.55, a* + 128, b* + 128. The rows must not overlap.
  virtual void ApplyRow(const uint8_t* source, uint8_t* destination, size_t count) const = 0;
};

// Empties the process's cache. Transforms that are in use stay valid.
void PurgeTransforms();

}  // namespace zolf::kce
