#include "values/time/clock.h"

#include <algorithm>

#include "platform/clock.h"
#include "runtime/setup.h"
#include "values/time/calendar.h"

namespace zolf {
namespace {

constexpr uint32_t kFixedInstant = 915181261;  // 1999-01-01 09:01:01 UTC
constexpr uint64_t kMillisecondsPerTick = 16;

}  // namespace

bool KSGetFixedTimeMode() {
  const ThreadSetup* setup = FindThreadSlot<ThreadSetup>();
  return setup && setup->fixed_time;
}

void KSGetLocalTimeRec(KSTimeRec* record) {
  KSTimeToLocalTimeRec(KSGetFixedTimeMode() ? kFixedInstant : KSSecs(), record);
}

KSBool KSTimeToLocalTimeRec(uint32_t seconds, KSTimeRec* record) {
  const std::optional<int32_t> offset = platform::UtcOffsetAt(seconds);
  if (!offset || !record) return false;
  *record = TimeRecAt(seconds, *offset / kSecondsPerMinute);
  return true;
}

uint64_t KSGetTickStamp() {
  static const uint64_t start = platform::SteadyMilliseconds();
  return (platform::SteadyMilliseconds() - start) / kMillisecondsPerTick;
}

int64_t InstantOf(const KSTimeRec& record) {
  const int units = record.utcOffset <= kKSTimeRecNoOffset ? 0 : record.utcOffset;
  return InstantOf(CivilTimeOf(record)) - units * kMinutesPerOffsetUnit * kSecondsPerMinute;
}

int32_t CompareTimes(const KSTimeRec& a, const KSTimeRec& b) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(InstantOf(a) - InstantOf(b), INT32_MIN, INT32_MAX));
}

}  // namespace zolf

uint32_t KSSecs() { return static_cast<uint32_t>(zolf::platform::CurrentSeconds()); }
