#include "graphics/flatten/flattening_port.h"

#include "runtime/error.h"

namespace zolf::vexel {

Ref<FlatteningPort> FlatteningPort::New(Ref<const FlatSettings>, Ref<const ColorSpace>,
                                        const vexel::Rect&) {
  Raise(kErrUnfilledSelector);
}

bool NeedsFlattening(const Leaf&, bool) { Raise(kErrUnfilledSelector); }
bool NeedsFlattening(const GroupAttributes&) { Raise(kErrUnfilledSelector); }

}  // namespace zolf::vexel
