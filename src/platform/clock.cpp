/*
 * Thin wrappers over the C library and std::chrono clocks, with no state of their own.
 */
#include "platform/clock.h"

#include <time.h>

#include <chrono>

namespace zolf::platform {

int64_t CurrentSeconds() { return time(nullptr); }

uint64_t SteadyMilliseconds() {
  const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

std::optional<int32_t> UtcOffsetAt(int64_t instant) {
  const time_t seconds = instant;
  tm fields;
  if (!localtime_r(&seconds, &fields)) return std::nullopt;
  // The offset holds for that instant, so it can differ between summer and winter.
  return static_cast<int32_t>(fields.tm_gmtoff);
}

}  // namespace zolf::platform
