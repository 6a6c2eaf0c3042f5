// The colour segment that turns spot colours into the process colours of a blending space, for
// flattening that does not keep overprinting: the spots then blend as their alternates show.
#pragma once

#include "graphics/print/print_port.h"

namespace zolf::vexel {

class ProcessConversionSegment final : public ColorSegment {
 public:
  // `process` is a gray, RGB or CMYK space; raises kErrBadParameter for another.
  explicit ProcessConversionSegment(Ref<const ColorSpace> process);

  // A colour of a Separation or DeviceN space (or an uncoloured pattern's) becomes that colour
  // in the process space; null for any other paint, which stays as it is.
  Ref<const Paint> Map(const Paint& paint) const override;

 private:
  Ref<const ColorSpace> process_;
};

}  // namespace zolf::vexel
