// The system's clocks and time zone.
#pragma once

#include <cstdint>
#include <optional>

namespace zolf::platform {

// Since 1970-01-01 00:00:00 UTC.
int64_t CurrentSeconds();

// From an arbitrary start; it never runs backwards.
uint64_t SteadyMilliseconds();

// How many seconds the system's zone is east of UTC at that instant, if the system can tell.
std::optional<int32_t> UtcOffsetAt(int64_t instant);

}  // namespace zolf::platform
