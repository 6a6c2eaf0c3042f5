// The system's source of unpredictable bytes.
#pragma once

#include <cstdint>
#include <span>

namespace zolf::platform {

[[nodiscard]] bool ReadEntropy(std::span<uint8_t> out);

// Changes in the child of a fork, which must not go on with its parent's random state.
uint64_t ForkCount();

}  // namespace zolf::platform
