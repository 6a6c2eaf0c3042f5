#include "graphics/flatten/raster_flattening_port.h"

#include "runtime/error.h"

namespace zolf::vexel {

Ref<RasterFlatteningPort> RasterFlatteningPort::New(Ref<const FlatSettings>,
                                                    Ref<const ColorSpace>, const vexel::Rect&, float) {
  Raise(kErrUnfilledSelector);
}

}  // namespace zolf::vexel
