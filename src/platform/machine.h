// What the machine has to offer.
#pragma once

#include <cstdint>

namespace zolf::platform {

// The processors that this process may run on; at least 1.
unsigned ProcessorCount();

// Unused memory and swap space, in bytes.
uint64_t AvailableMemory();

}  // namespace zolf::platform
