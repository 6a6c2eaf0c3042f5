#include "graphics/flatten/flat_manager.h"

#include "runtime/error.h"

namespace zolf::vexel {

Ref<FlatManager> FlatManager::New(Ref<const FlatSettings>, Ref<const ColorSpace>, const Rect&,
                                  FlatTiling, float, float, Ref<Port>) {
  Raise(kErrUnfilledSelector);
}

Ref<FlatteningPort> FlatManager::GetFlatteningPortForCurrentTile() { Raise(kErrUnfilledSelector); }
bool FlatManager::NextTile(const FlatProgress&) { Raise(kErrUnfilledSelector); }

}  // namespace zolf::vexel
