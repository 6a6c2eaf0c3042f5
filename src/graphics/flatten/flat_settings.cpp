#include "graphics/flatten/flat_settings.h"

#include "runtime/error.h"

namespace zolf::vexel {

Ref<FlatSettings> FlatSettings::New(uint32_t, float, float, float, float, float, uint32_t) {
  Raise(kErrUnfilledSelector);
}

void FlatSettings::SetUseComplexRegions(bool, uint16_t, bool) { Raise(kErrUnfilledSelector); }
void FlatSettings::SetMaxImageSize(uint32_t) { Raise(kErrUnfilledSelector); }

}  // namespace zolf::vexel
