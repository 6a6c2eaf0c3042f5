// Dates, and arithmetic on them.

#include <algorithm>
#include <array>

#include "platform/clock.h"
#include "values/time/calendar.h"

using namespace zolf;

namespace {

// Adds the span (`sign` 1) or subtracts it (-1). No date moves to before the year 0.
void Move(_t_KSDateRec& date, const KSCalendarTimeSpan& span, int64_t sign) {
  CivilTime t = CivilTimeAt(date.instant);
  t.year = std::max<int64_t>(t.year + sign * span.years + sign * (span.months / 12), 0);
  t.month += sign * (span.months % 12);
  t.day += sign * span.days;
  t.hour += sign * span.hours;
  t.minute += sign * span.minutes;
  t.second += sign * span.seconds;

  CivilTime carried = CivilTimeAt(InstantOf(t));
  carried.year = std::max<int64_t>(carried.year, 0);
  date.instant = InstantOf(carried);
}

_t_KSDateRec Plus(KSDate base, const KSCalendarTimeSpan* span) {
  _t_KSDateRec date = base ? *base : _t_KSDateRec();
  Move(date, Required(span), 1);
  return date;
}

// Subtracts one time from a later one, field by field, borrowing as on paper.
class CalendarDifference {
 public:
  CalendarDifference(const CivilTime& from, const CivilTime& to) : from_(from) {
    const Counts differences = {to.year - from.year,     to.month - from.month,
                                to.day - from.day,       to.hour - from.hour,
                                to.minute - from.minute, to.second - from.second};
    for (int field = kYears; field <= kSeconds; ++field) {
      counts_[field] = differences[field];
      while (counts_[field] < 0) BorrowFor(field);
    }
  }

  KSCalendarTimeSpan Span() const {
    const auto count = [&](int field) { return static_cast<uint32_t>(counts_[field]); };
    return {count(kYears), count(kMonths),  count(kDays),
            count(kHours), count(kMinutes), count(kSeconds)};
  }

 private:
  enum Field { kYears, kMonths, kDays, kHours, kMinutes, kSeconds };
  using Counts = std::array<int64_t, kSeconds + 1>;

  void BorrowFor(int field) {
    if (field == kYears) return;
    if (counts_[field - 1] == 0) BorrowFor(field - 1);
    if (counts_[field - 1] > 0) --counts_[field - 1];
    const int64_t days = DaysInMonth(from_.year + counts_[kYears], from_.month + counts_[kMonths]);
    const Counts per_larger_unit = {0, 12, days, 24, 60, 60};
    counts_[field] += per_larger_unit[field];
  }

  const CivilTime from_;
  Counts counts_ = {};
};

KSCalendarTimeSpan SpanBetween(const _t_KSDateRec& a, const _t_KSDateRec& b) {
  const auto [earlier, later] = std::minmax(a.instant, b.instant);
  return CalendarDifference(CivilTimeAt(earlier), CivilTimeAt(later)).Span();
}

int32_t Compare(const _t_KSDateRec& a, const _t_KSDateRec& b) {
  return (a.instant > b.instant) - (a.instant < b.instant);
}

}  // namespace

KSDate KSDateNew() {
  return Guard([] { return new _t_KSDateRec; });
}

KSDate KSDateDup(KSDate date) {
  return Guard([&] { return new _t_KSDateRec(Required(date)); });
}

void KSDateDestroy(KSDate date) { delete date; }

void KSDateClear(KSDate date) {
  Guard([&] { Required(date) = {}; });
}

void KSDateCopy(KSDate source, KSDate destination) {
  Guard([&] { Required(destination) = Required(source); });
}

int32_t KSDateCompare(KSDate a, KSDate b) {
  return Guard([&] { return Compare(Required(a), Required(b)); });
}

void KSDateSetToCurrentUTCTime(KSDate date) {
  KSDateClear(date);
  date->instant = platform::CurrentSeconds();
}

void KSDateSetToCurrentLocalTime(KSDate date) {
  KSDateSetToCurrentUTCTime(date);
  KSDateSetLocalTimeOffset(date);
}

void KSDateSetLocalTimeOffset(KSDate date) {
  Guard([&] { Required(date).offset = CurrentUtcOffset(); });
}

void KSDateSetTimeFromRec(KSDate date, const KSTimeRec* record) {
  Guard([&] {
    const CivilTime time = CivilTimeOf(Required(record));
    Require(date && IsValid(time));
    date->instant = InstantOf(time);
    if (record->utcOffset == kKSTimeRecNoOffset) return;
    date->offset = record->utcOffset * kMinutesPerOffsetUnit;
    date->instant -= date->offset * kSecondsPerMinute;
  });
}

KSTimeRec KSDateGetUTCTime(KSDate date) {
  return Guard([&] { return TimeRecAt(Required(date).instant, 0); });
}

KSTimeRec KSDateGetLocalTime(KSDate date) {
  return Guard([&] { return TimeRecAt(Required(date).instant, Required(date).offset); });
}

void KSDateAddTimeSpan(KSDate date, KSTimeSpan span) {
  Guard([&] { date->instant = WrappingAdd(Required(date).instant, Required(span).seconds); });
}

void KSDateSubtractTimeSpan(KSDate date, KSTimeSpan span) {
  Guard([&] { date->instant = WrappingSubtract(Required(date).instant, Required(span).seconds); });
}

void KSDateAddCalendarTimeSpan(KSDate date, const KSCalendarTimeSpan* span) {
  Guard([&] { Move(Required(date), Required(span), 1); });
}

void KSDateSubtractCalendarTimeSpan(KSDate date, const KSCalendarTimeSpan* span) {
  Guard([&] { Move(Required(date), Required(span), -1); });
}

void KSDateExactDiff(KSDate a, KSDate b, KSTimeSpan result) {
  Guard([&] {
    Required(result).seconds = WrappingSubtract(Required(a).instant, Required(b).instant);
  });
}

void KSDateCalendarDiff(KSDate a, KSDate b, KSCalendarTimeSpan* result) {
  Guard([&] { Required(result) = SpanBetween(Required(a), Required(b)); });
}

void KSCalendarTimeSpanAddWithBase(const KSCalendarTimeSpan* span1, const KSCalendarTimeSpan* span2,
                                   KSDate base, KSCalendarTimeSpan* result) {
  Guard([&] {
    _t_KSDateRec middle = Plus(base, span1);
    Required(result) = SpanBetween(base ? *base : _t_KSDateRec(), Plus(&middle, span2));
  });
}

int32_t KSCalendarTimeSpanCompare(const KSCalendarTimeSpan* span1, const KSCalendarTimeSpan* span2,
                                  KSDate base) {
  return Guard([&] { return Compare(Plus(base, span1), Plus(base, span2)); });
}

void KSCalendarTimeSpanDiff(const KSCalendarTimeSpan* span1, const KSCalendarTimeSpan* span2,
                            KSDate base, KSCalendarTimeSpan* result) {
  Guard([&] { Required(result) = SpanBetween(Plus(base, span1), Plus(base, span2)); });
}
