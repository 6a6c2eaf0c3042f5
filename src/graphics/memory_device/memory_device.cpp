#include "graphics/memory_device/memory_device.h"

#include "runtime/error.h"

namespace zolf::vexel {

Ref<MemoryDevice> MemoryDevice::Make(const DeviceDescription&) { Raise(kErrUnfilledSelector); }

Bytes EncodeAnymap(const DevicePage&) { Raise(kErrUnfilledSelector); }

}  // namespace zolf::vexel
