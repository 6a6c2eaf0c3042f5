// The system's thread-specific storage, through which a host finds its own per-thread block.
#pragma once

#include <cstdint>
#include <optional>

namespace zolf::platform {

std::optional<uint32_t> CreateThreadKey();
void DeleteThreadKey(uint32_t key);
bool SetThreadValue(uint32_t key, void* value);

}  // namespace zolf::platform
