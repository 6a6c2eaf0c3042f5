// The colour segment that turns spot colours into the process colours of a blending space, for
// flattening that does not keep overprinting: the spots then blend as their alternates show.
#pragma once

#include <map>
#include <mutex>

#include "graphics/print/print_port.h"

namespace zolf::vexel {

class ProcessConversionSegment final : public ColorSegment {
 public:
  // `process` is a gray, RGB or CMYK space; raises kErrBadParameter for another.
  explicit ProcessConversionSegment(Ref<const ColorSpace> process);

  // A colour of a Separation or DeviceN space (or an uncoloured pattern's) becomes that colour
  // in the process space, and an image in such a space an image of 8-bit process colours; null
  // for any other paint, which stays as it is, and for images with a colour key or a matte.
  Ref<const Paint> Map(const Paint& paint) const override;

 private:
  // Each image is converted once, so that ports that write images find it again.
  Ref<const Image> Converted(const Ref<const Image>& image) const;

  struct Entry {
    Ref<const Image> source;  // keeps the key's address from being reused
    Ref<const Image> converted;
  };

  Ref<const ColorSpace> process_;
  mutable std::mutex lock_;
  mutable std::map<const Image*, Entry> images_;
};

}  // namespace zolf::vexel
