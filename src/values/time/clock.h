// The time of day. In the fixed-time mode the dates that the library writes are a constant.
#pragma once

#include <cstdint>

#include "zolf/date.h"

namespace zolf {

bool KSGetFixedTimeMode();

// The local time now, or at the fixed instant in the fixed-time mode.
void KSGetLocalTimeRec(KSTimeRec* record);
// The local time of an instant; false, with nothing written, when the system cannot tell it.
KSBool KSTimeToLocalTimeRec(uint32_t seconds, KSTimeRec* record);

// The time since the first call in the process, in units of 16 ms.
uint64_t KSGetTickStamp();

// The seconds since 1970 that a record stands for; one without an offset counts as UTC.
int64_t InstantOf(const KSTimeRec& record);
// How many seconds `a` is later than `b`, saturated.
int32_t CompareTimes(const KSTimeRec& a, const KSTimeRec& b);

}  // namespace zolf
