// The Gregorian calendar, extended backwards, and the records behind dates and time spans.
#pragma once

#include <cstdint>

#include "runtime/error.h"
#include "runtime/memory.h"
#include "zolf/date.h"

struct _t_KSDateRec : zolf::KSAlloc {
  int64_t instant = 0;  // seconds since 1970-01-01 00:00:00 UTC
  int32_t offset = 0;   // minutes east of UTC; it only says how the instant is shown
};

struct _t_KSTimeSpanRec : zolf::KSAlloc {
  int64_t seconds = 0;
};

namespace zolf {

inline constexpr int64_t kSecondsPerMinute = 60;
inline constexpr int64_t kSecondsPerHour = 3600;
inline constexpr int64_t kSecondsPerDay = 86400;
// The unit of a time record's offset.
inline constexpr int kMinutesPerOffsetUnit = 30;

struct CivilTime {
  int64_t year = 1970;
  int64_t month = 1;
  int64_t day = 1;
  int64_t hour = 0;
  int64_t minute = 0;
  int64_t second = 0;
};

int64_t DaysInMonth(int64_t year, int64_t month);
bool IsValid(const CivilTime& time);

// Fields beyond their ranges carry: 30 February is a day in March.
int64_t InstantOf(const CivilTime& time);
CivilTime CivilTimeAt(int64_t instant);
CivilTime CivilTimeOf(const KSTimeRec& record);

// The fields of an instant as shown so many minutes east of UTC.
KSTimeRec TimeRecAt(int64_t instant, int32_t offset);

// The offset that the system's zone has now, in minutes.
int32_t CurrentUtcOffset();

// Instants wrap around, which takes billions of years.
constexpr int64_t WrappingAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
constexpr int64_t WrappingSubtract(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// What a handle or record argument points to.
template <class T>
T& Required(T* pointer) {
  Require(pointer);
  return *pointer;
}

}  // namespace zolf
