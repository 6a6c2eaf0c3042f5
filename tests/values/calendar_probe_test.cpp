// Dates, spans and checked conversions at the edges that callers meet.

#include <cmath>
#include <memory>

#include "runtime/background_thread.h"
#include "runtime/thread.h"
#include "support/library.h"
#include "values/numbers/checked.h"
#include "zolf/date.h"

namespace zolf {
namespace {

using Date = std::unique_ptr<std::remove_pointer_t<KSDate>, decltype(&KSDateDestroy)>;
using Span = std::unique_ptr<std::remove_pointer_t<KSTimeSpan>, decltype(&KSTimeSpanDestroy)>;

// The offset counts half hours: the 2 used below puts 10:00 at 09:00 UTC. With the default of 0
// the fields are UTC.
Date At(int16_t y, int16_t mo, int16_t d, int16_t h = 0, int16_t mi = 0, int16_t s = 0,
        int16_t offset = 0) {
  Date date(KSDateNew(), KSDateDestroy);
  const KSTimeRec rec = {y, mo, d, h, mi, s, 0, 0, offset};
  KSDateSetTimeFromRec(date.get(), &rec);
  return date;
}

void ExpectUtc(KSDate date, int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  const KSTimeRec r = KSDateGetUTCTime(date);
  EXPECT_EQ((std::array<int, 6>{r.year, r.month, r.day, r.hour, r.minute, r.second}),
            (std::array<int, 6>{y, mo, d, h, mi, s}));
}

TEST(CalendarProbe, FieldsOfInstants) {
  const Date fresh(KSDateNew(), KSDateDestroy);
  ExpectUtc(fresh.get(), 1970, 1, 1);
  EXPECT_EQ(KSDateGetUTCTime(fresh.get()).dayOfWeek, 4);

  const Date leap = At(1968, 2, 29, 12, 0, 0, kKSTimeRecNoOffset);
  ExpectUtc(leap.get(), 1968, 2, 29, 12);
  EXPECT_EQ(KSDateGetUTCTime(leap.get()).dayOfWeek, 4);
  Span diff(KSTimeSpanNew(), KSTimeSpanDestroy);
  KSDateExactDiff(leap.get(), fresh.get(), diff.get());
  KSBool overflow = false;
  // First date less the second: noon on 29 February 1968 is 671.5 days before the epoch, and 671.5
  // * 86400 is 58017600.
  EXPECT_EQ(KSTimeSpanGetKSInt32(diff.get(), &overflow), -58017600);

  const Date east = At(2024, 6, 1, 10, 0, 0, 2);
  ExpectUtc(east.get(), 2024, 6, 1, 9);
  EXPECT_EQ(KSDateGetLocalTime(east.get()).hour, 10);
  EXPECT_EQ(KSDateGetLocalTime(east.get()).utcOffset, 2);
  // Comparison goes by the instant; the offsets, 2 and 0, play no part.
  EXPECT_EQ(KSDateCompare(east.get(), At(2024, 6, 1, 9).get()), 0);

  // Fields left out are zero. Hour 24 and second 60 are refused too, so neither 24:00 nor a leap
  // second can be entered.
  for (const KSTimeRec bad : {KSTimeRec{2023, 2, 29}, KSTimeRec{2023, 0, 1}, KSTimeRec{2023, 13, 1},
                              KSTimeRec{2023, 1, 1, 24}, KSTimeRec{2023, 1, 1, 0, 0, 60}}) {
    Date date(KSDateNew(), KSDateDestroy);
    EXPECT_RAISES(0x40000003, KSDateSetTimeFromRec(date.get(), &bad)) << bad.month;
  }
}

TEST(CalendarProbe, CalendarArithmetic) {
  struct Case {
    Date from;
    KSCalendarTimeSpan span;
    bool add;
    std::array<int, 6> to;
  };
  // A day that the new month lacks runs on into the next: 31 January plus a month is three days
  // past 28 February 2023, but only two past 29 February 2024. Fourteen months carry over as a
  // year and two months.
  Case cases[] = {
      {At(2023, 1, 31), {0, 1}, true, {2023, 3, 3, 0, 0, 0}},
      {At(2024, 1, 31), {0, 1}, true, {2024, 3, 2, 0, 0, 0}},
      {At(2023, 12, 31, 23, 59), {0, 0, 0, 0, 0, 90}, true, {2024, 1, 1, 0, 0, 30}},
      {At(2023, 1, 10), {0, 14}, true, {2024, 3, 10, 0, 0, 0}},
      {At(2024, 3, 15), {0, 3}, false, {2023, 12, 15, 0, 0, 0}},
      {At(2024, 3, 1), {0, 0, 1}, false, {2024, 2, 29, 0, 0, 0}},
      {At(2000, 1, 1), {0, 0, 0, 0, 0, 1}, false, {1999, 12, 31, 23, 59, 59}},
  };
  for (Case& c : cases) {
    if (c.add)
      KSDateAddCalendarTimeSpan(c.from.get(), &c.span);
    else
      KSDateSubtractCalendarTimeSpan(c.from.get(), &c.span);
    ExpectUtc(c.from.get(), c.to[0], c.to[1], c.to[2], c.to[3], c.to[4], c.to[5]);
  }

  const Date early = At(3, 6, 1);
  const KSCalendarTimeSpan five_years = {5};
  KSDateSubtractCalendarTimeSpan(early.get(), &five_years);
  // Year 3 less 5 would be -2; the result stops at year 0.
  EXPECT_EQ(KSDateGetUTCTime(early.get()).year, 0);

  // The nines show that the call overwrites every field. From 15 January one month reaches 15
  // February, and 24 days more reach 10 March in a leap year.
  KSCalendarTimeSpan diff = {9, 9, 9, 9, 9, 9};
  KSDateCalendarDiff(At(2024, 3, 10).get(), At(2024, 1, 15).get(), &diff);
  EXPECT_EQ((std::array<uint32_t, 6>{diff.years, diff.months, diff.days, diff.hours, diff.minutes,
                                     diff.seconds}),
            (std::array<uint32_t, 6>{0, 1, 24, 0, 0, 0}));
  KSDateCalendarDiff(At(2024, 1, 15).get(), At(2024, 3, 10).get(), &diff);
  EXPECT_EQ(diff.months, 1u);
  EXPECT_EQ(diff.days, 24u);

  const KSCalendarTimeSpan month = {0, 1}, days31 = {0, 0, 31};
  // A month has no fixed length, so it is measured from the base date: 31 days from 1 January, 28
  // from 1 February 2023.
  EXPECT_EQ(KSCalendarTimeSpanCompare(&month, &days31, At(2023, 1, 1).get()), 0);
  EXPECT_EQ(KSCalendarTimeSpanCompare(&month, &days31, At(2023, 2, 1).get()), -1);
  // Without a base date the result is 0, so 0 alone does not prove equal spans.
  EXPECT_EQ(KSCalendarTimeSpanCompare(&month, &days31, nullptr), 0);
}

TEST(CalendarProbe, SpansAtTheirLimits) {
  Span span(KSTimeSpanNew(), KSTimeSpanDestroy);
  // A span is a signed high word and an unsigned low word. This one is 2147483648, one more than
  // an int32_t holds, so the read gives 0.
  KSTimeSpanSet(span.get(), 0, 0x80000000u);
  KSBool overflow = false;
  EXPECT_EQ(KSTimeSpanGetKSInt32(span.get(), &overflow), 0);
  EXPECT_TRUE(overflow);
  KSTimeSpanSetFromKSInt32(span.get(), INT32_MIN);
  EXPECT_EQ(KSTimeSpanGetKSInt32(span.get(), &overflow), INT32_MIN);
  EXPECT_TRUE(overflow);  // only ever set

  KSTimeSpanSet(span.get(), -1, 0);
  Span big(KSTimeSpanNew(), KSTimeSpanDestroy);
  KSTimeSpanSet(big.get(), -1, 1);
  // -1 and 0 make -2^32, and a low word of 1 makes that one greater.
  EXPECT_EQ(KSTimeSpanCompare(span.get(), big.get()), -1);
  KSTimeSpanNegate(span.get());
  KSTimeSpanSet(big.get(), 1, 0);
  EXPECT_EQ(KSTimeSpanCompare(span.get(), big.get()), 0);
}

TEST(CalendarProbe, CheckedConversions) {
  constexpr KSErrorCode kRange = 0x40000004;
  (void)kRange;
  EXPECT_EQ(KSDoubleToInt32Round(2.5), 3);
  EXPECT_EQ(KSDoubleToInt32Round(-2.5), -3);
  // The range applies to the rounded value: 2147483647.4 still fits, while 2147483647.5 becomes
  // 2^31 and is refused.
  EXPECT_EQ(KSDoubleToInt32Round(2147483647.4), 0x7FFFFFFF);
  EXPECT_NE(Try([] { KSDoubleToInt32Round(2147483647.5); }), kNoError);
  EXPECT_EQ(KSDoubleToInt32Round(-2147483648.4), INT32_MIN);
  EXPECT_EQ(KSDoubleToInt32Trunc(-1.9), -1);
  EXPECT_NE(Try([] { KSDoubleToInt32Trunc(2147483648.0); }), kNoError);
  // A double cannot hold 2^63 - 1, so this literal becomes 2^63, the first value beyond the range.
  EXPECT_NE(Try([] { KSDoubleToInt64Trunc(9223372036854775807.0); }), kNoError);
  EXPECT_NE(Try([] { KSDoubleToInt64Round(9223372036854775807.0); }), kNoError);
  EXPECT_EQ(KSDoubleToUns64Trunc(1e19), 10000000000000000000ull);
  EXPECT_NE(Try([] { KSDoubleToUns64Trunc(18446744073709551616.0); }), kNoError);
  // 32768 is 2^31 in 16.16 form, one step too far, but it is brought down to the largest fixed
  // value. The integer conversion below refuses 32768.
  EXPECT_EQ(KSDoubleToFixedChecked(32768.0), 0x7FFFFFFF);
  EXPECT_EQ(KSDoubleToFixedChecked(32767.999999), 0x7FFFFFFF);
  EXPECT_EQ(KSDoubleToFixedChecked(-32768.0), INT32_MIN);
  EXPECT_NE(Try([] { KSDoubleToFixedChecked(32768.5); }), kNoError);
  EXPECT_EQ(KSDoubleToFixedChecked(1.0 / 3), 0x5555);
  EXPECT_EQ(KSInt64ToFixedChecked(32767), 0x7FFF0000);
  EXPECT_NE(Try([] { KSInt64ToFixedChecked(32768); }), kNoError);
  EXPECT_EQ(KSInt64ToFixedChecked(-32768), INT32_MIN);
  EXPECT_NE(Try([] { KSDoubleToFloatChecked(1e39); }), kNoError);
  EXPECT_EQ(KSDoubleToFloatClamp(1e39), 3.4028235e38f);
  EXPECT_TRUE(std::isinf(KSDoubleToFloatClamp(-1e39)));
  uint64_t product = 0;
  // 2^64 does not fit in 64 bits, while 2^63 still does because sizes are unsigned.
  EXPECT_FALSE(CheckedSizeMul(1ull << 32, 1ull << 32, &product));
  EXPECT_TRUE(CheckedSizeMul(1ull << 32, 1ull << 31, &product));
  EXPECT_EQ(product, 1ull << 63);
}

}  // namespace
}  // namespace zolf
