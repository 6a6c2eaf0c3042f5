#include "values/time/calendar.h"

#include "platform/clock.h"

namespace zolf {
namespace {

constexpr int64_t kDaysPerEra = 146097;      // 400 years, after which the calendar repeats
constexpr int64_t kDaysBefore1970 = 719468;  // counted from 1 March of the year 0
constexpr int kWeekdayOf1970 = 4;

int64_t FloorDivide(int64_t a, int64_t b) { return a / b - (a % b < 0); }
int64_t FloorRemainder(int64_t a, int64_t b) { return (a % b + b) % b; }

// The days from 1970-01-01 to the first of a month, which may lie outside 1 to 12. Years are taken
// to start in March, so that the leap day comes last.
int64_t DaysToMonth(int64_t year, int64_t month) {
  year += FloorDivide(month - 3, 12);
  const int64_t months_since_march = FloorRemainder(month - 3, 12);
  const int64_t leap_days = FloorDivide(year, 4) - FloorDivide(year, 100) + FloorDivide(year, 400);
  return year * 365 + leap_days + (153 * months_since_march + 2) / 5 - kDaysBefore1970;
}

}  // namespace

int64_t DaysInMonth(int64_t year, int64_t month) {
  return DaysToMonth(year, month + 1) - DaysToMonth(year, month);
}

bool IsValid(const CivilTime& t) {
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysInMonth(t.year, t.month) &&
         t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
         t.second < 60;
}

int64_t InstantOf(const CivilTime& t) {
  const auto days = static_cast<uint64_t>(DaysToMonth(t.year, t.month) + t.day - 1);
  return WrappingAdd(static_cast<int64_t>(days * kSecondsPerDay),
                     t.hour * kSecondsPerHour + t.minute * kSecondsPerMinute + t.second);
}

CivilTime CivilTimeAt(int64_t instant) {
  const int64_t days = FloorDivide(instant, kSecondsPerDay);
  const int64_t seconds = FloorRemainder(instant, kSecondsPerDay);
  CivilTime t;
  // An estimate that is never too early, and at most two years too late.
  t.year += FloorDivide(days * 400, kDaysPerEra) + 1;
  while (DaysToMonth(t.year, 1) > days) --t.year;
  while (DaysToMonth(t.year, t.month + 1) <= days) ++t.month;
  t.day += days - DaysToMonth(t.year, t.month);
  t.hour = seconds / kSecondsPerHour;
  t.minute = seconds % kSecondsPerHour / kSecondsPerMinute;
  t.second = seconds % kSecondsPerMinute;
  return t;
}

CivilTime CivilTimeOf(const KSTimeRec& r) {
  return {r.year, r.month, r.day, r.hour, r.minute, r.second};
}

KSTimeRec TimeRecAt(int64_t instant, int32_t offset) {
  const int64_t local = WrappingAdd(instant, offset * kSecondsPerMinute);
  const CivilTime t = CivilTimeAt(local);
  const int64_t weekday = FloorRemainder(FloorDivide(local, kSecondsPerDay) + kWeekdayOf1970, 7);
  const auto field = [](int64_t value) { return static_cast<int16_t>(value); };
  return {.year = field(t.year),
          .month = field(t.month),
          .day = field(t.day),
          .hour = field(t.hour),
          .minute = field(t.minute),
          .second = field(t.second),
          .millisecond = 0,
          .dayOfWeek = field(weekday),
          .utcOffset = field(offset / kMinutesPerOffsetUnit)};
}

int32_t CurrentUtcOffset() {
  return platform::UtcOffsetAt(platform::CurrentSeconds()).value_or(0) / kSecondsPerMinute;
}

}  // namespace zolf
