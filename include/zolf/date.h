// Dates, exact time spans and calendar spans, in the Gregorian calendar.
// A null date, span or record raises kErrBadParameter unless stated otherwise.
#ifndef ZOLF_DATE_H_
#define ZOLF_DATE_H_

#include "zolf/base.h"

// An instant, with the offset from UTC in which it is shown.
typedef struct _t_KSDateRec* KSDate;
// A signed 64-bit count of seconds.
typedef struct _t_KSTimeSpanRec* KSTimeSpan;

// A span whose length depends on the date it is applied to. It need not be normalised.
typedef struct KSCalendarTimeSpan {
  uint32_t years, months, days, hours, minutes, seconds;
} KSCalendarTimeSpan;

// A time broken down into its calendar fields.
typedef struct KSTimeRec {
  int16_t year;
  int16_t month;  // 1 to 12
  int16_t day;    // 1 to 31
  int16_t hour;
  int16_t minute;
  int16_t second;
  int16_t millisecond;
  int16_t dayOfWeek;  // 0 is Sunday
  int16_t utcOffset;  // half hours east of UTC, or kKSTimeRecNoOffset
} KSTimeRec;

enum { kKSTimeRecNoOffset = -48 };

typedef int16_t KSDateFormat;
enum {
  KSDateFormatPDF = 1,             // D:20240102043405+01'30'
  KSDateFormatReadableDot = 2,     // 2024.01.02 04:34:05 +01'30'
  KSDateFormatReadableDash = 3,    // 2024-01-02 04:34:05 +01'30'
  KSDateFormatUTCTime = 4,         // 240102043405+0130
  KSDateFormatGeneralizedTime = 5  // 20240102043405+0130
};

// The seconds since 1970-01-01 00:00:00 UTC.
ZOLF_API uint32_t KSSecs(void);

// A new date, 1970-01-01 00:00:00 UTC, which the caller destroys.
ZOLF_API KSDate KSDateNew(void);
// A new date equal to this one.
ZOLF_API KSDate KSDateDup(KSDate date);
// Destroys the date; NULL is ignored.
ZOLF_API void KSDateDestroy(KSDate date);
// Sets the date back to 1970-01-01 00:00:00 UTC.
ZOLF_API void KSDateClear(KSDate date);
// Makes `destination` equal to `source`.
ZOLF_API void KSDateCopy(KSDate source, KSDate destination);
// -1, 0 or 1 as `a` is earlier than `b`, the same instant, or later.
ZOLF_API int32_t KSDateCompare(KSDate a, KSDate b);
// Sets the date to now, shown in UTC.
ZOLF_API void KSDateSetToCurrentUTCTime(KSDate date);
// Sets the date to now, shown in the system's zone.
ZOLF_API void KSDateSetToCurrentLocalTime(KSDate date);
// Keeps the instant and shows it in the offset that the system's zone has now.
ZOLF_API void KSDateSetLocalTimeOffset(KSDate date);
// Sets the date from its fields; one that is out of range raises kErrBadParameter.
ZOLF_API void KSDateSetTimeFromRec(KSDate date, const KSTimeRec* record);
// Reads the date from text. Anything malformed clears the date and raises kErrBadParameter.
ZOLF_API void KSDateSetTimeFromString(KSDate date, const char* text, KSDateFormat format);
// The date as text, which the caller frees with KSfree. An unknown format raises.
ZOLF_API char* KSDateGetTimeString(KSDate date, KSDateFormat format);
// The fields in UTC.
ZOLF_API KSTimeRec KSDateGetUTCTime(KSDate date);
// The fields in the date's own offset.
ZOLF_API KSTimeRec KSDateGetLocalTime(KSDate date);
// Moves the date forward by an exact span.
ZOLF_API void KSDateAddTimeSpan(KSDate date, KSTimeSpan span);
// Moves the date back by an exact span.
ZOLF_API void KSDateSubtractTimeSpan(KSDate date, KSTimeSpan span);
// Moves the date by a calendar span. A day that its month lacks runs on into the next month, so 31
// January plus a month is 3 March.
ZOLF_API void KSDateAddCalendarTimeSpan(KSDate date, const KSCalendarTimeSpan* span);
// Moves the date back by a calendar span, in the same way.
ZOLF_API void KSDateSubtractCalendarTimeSpan(KSDate date, const KSCalendarTimeSpan* span);
// result = a - b.
ZOLF_API void KSDateExactDiff(KSDate a, KSDate b, KSTimeSpan result);
// The calendar span from the earlier of the two dates to the later.
ZOLF_API void KSDateCalendarDiff(KSDate a, KSDate b, KSCalendarTimeSpan* result);

// A new span of no seconds, which the caller destroys.
ZOLF_API KSTimeSpan KSTimeSpanNew(void);
// A new span equal to this one.
ZOLF_API KSTimeSpan KSTimeSpanDup(KSTimeSpan span);
// Destroys the span; NULL is ignored.
ZOLF_API void KSTimeSpanDestroy(KSTimeSpan span);
// Makes `destination` equal to `source`.
ZOLF_API void KSTimeSpanCopy(KSTimeSpan source, KSTimeSpan destination);
// -1, 0 or 1 as `a` is less than, equal to or greater than `b`.
ZOLF_API int32_t KSTimeSpanCompare(KSTimeSpan a, KSTimeSpan b);
// result = a + b, wrapping.
ZOLF_API void KSTimeSpanAdd(KSTimeSpan a, KSTimeSpan b, KSTimeSpan result);
// result = a - b, wrapping.
ZOLF_API void KSTimeSpanDiff(KSTimeSpan a, KSTimeSpan b, KSTimeSpan result);
// span = -span, wrapping.
ZOLF_API void KSTimeSpanNegate(KSTimeSpan span);
// Sets the span to high * 2^32 + low seconds.
ZOLF_API void KSTimeSpanSet(KSTimeSpan span, int32_t high, uint32_t low);
// Sets the span in seconds.
ZOLF_API void KSTimeSpanSetFromKSInt32(KSTimeSpan span, int32_t seconds);
// Reads an optional "-" and decimal digits; anything else raises kErrBadParameter.
ZOLF_API void KSTimeSpanSetFromString(KSTimeSpan span, const char* text);
// The seconds; when they do not fit, 0, and `overflow` is set. It is never cleared.
ZOLF_API int32_t KSTimeSpanGetKSInt32(KSTimeSpan span, KSBool* overflow);

// These apply both spans to a base date; NULL stands for 1970-01-01 00:00:00 UTC.

// The span from the base to base + span1 + span2.
ZOLF_API void KSCalendarTimeSpanAddWithBase(const KSCalendarTimeSpan* span1,
                                            const KSCalendarTimeSpan* span2, KSDate base,
                                            KSCalendarTimeSpan* result);
// KSDateCompare of base + span1 and base + span2.
ZOLF_API int32_t KSCalendarTimeSpanCompare(const KSCalendarTimeSpan* span1,
                                           const KSCalendarTimeSpan* span2, KSDate base);
// The span between base + span1 and base + span2.
ZOLF_API void KSCalendarTimeSpanDiff(const KSCalendarTimeSpan* span1,
                                     const KSCalendarTimeSpan* span2, KSDate base,
                                     KSCalendarTimeSpan* result);

#endif  // ZOLF_DATE_H_
