/*
 * Checks dates mostly through text: a string is parsed into a date, the date is changed or
 * compared, and the result is read back as fields or written out again. Two dates are equal when
 * they mean the same instant, so the offset that a date keeps is checked separately, through its
 * text or its local time. Refused input has two outcomes: a bad text resets the date to the epoch,
 * while a bad record leaves it as it was.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "support/library.h"
#include "values/time/pdf_date.h"
#include "zolf/memory.h"

namespace zolf {
namespace {

using Date = std::unique_ptr<std::remove_pointer_t<KSDate>, decltype(&KSDateDestroy)>;

Date DateOf(const char* text) {
  Date date(KSDateNew(), KSDateDestroy);
  KSDateSetTimeFromString(date.get(), text, KSDateFormatPDF);
  return date;
}

TEST(Date, ReadsEveryValidPdfForm) {
  // Parts left out take their first value, so a bare year is 1 January at midnight. The offset is
  // taken away to reach UTC: 00:30 on 1 March at +01'00' is 23:30 on 29 February, and 12:00 at
  // -05'30' is 17:30.
  const std::pair<const char*, const char*> same_instants[] = {
      {"D:2024Z", "D:20240101000000Z"},
      {"20240301003000+01'00'", "D:20240229233000Z"},
      {"D:20240301003000Z00'00'", "D:20240301003000Z"},
      {"D:20240301120000-05'30'", "D:20240301173000Z"}};
  for (const auto& [text, utc] : same_instants)
    EXPECT_EQ(KSDateCompare(DateOf(text).get(), DateOf(utc).get()), 0) << text;
  EXPECT_LT(KSDateCompare(DateOf("D:2023Z").get(), DateOf("D:2024Z").get()), 0);

  // The closing apostrophe may be missing from the input but is written back. The result can be
  // dereferenced only after a successful parse; an unreadable text gives one that tests false.
  EXPECT_EQ(PDTimeRecToDateString(*ParsePdfDate("D:20240301120000+05'30")),
            "D:20240301120000+05'30'");
  EXPECT_FALSE(ParsePdfDate("yesterday"));
}

TEST(Date, AMonthAfterTheEndOfJanuaryIsInMarch) {
  const Date date = DateOf("D:20230131000000Z");
  const KSCalendarTimeSpan month = {.months = 1};
  KSDateAddCalendarTimeSpan(date.get(), &month);
  EXPECT_EQ(KSDateCompare(date.get(), DateOf("D:20230303000000Z").get()), 0);
}

std::string UtcOf(KSDate date) {
  const KSTimeRec r = KSDateGetUTCTime(date);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d w%d", r.year, r.month, r.day,
                r.hour, r.minute, r.second, r.dayOfWeek);
  return text;
}

TEST(Date, SubtractionBorrowsFromTheCalendar) {
  // A day that the earlier month lacks runs forward: 31 March 2024 less a month is 31 February,
  // which becomes 2 March. The w number is the weekday, with 4 for Thursday.
  const struct {
    const char* from;
    KSCalendarTimeSpan span;
    const char* to;
  } cases[] = {
      {"D:20240315000000Z", {.months = 3}, "2023-12-15 00:00:00 w5"},
      {"D:20240301000000Z", {.days = 1}, "2024-02-29 00:00:00 w4"},
      {"D:20000101000000Z", {.seconds = 1}, "1999-12-31 23:59:59 w5"},
      {"D:20240331000000Z", {.months = 1}, "2024-03-02 00:00:00 w6"},
      {"D:20230331000000Z", {.months = 1}, "2023-03-03 00:00:00 w5"},
      {"D:20240101000000Z", {.hours = 25}, "2023-12-30 23:00:00 w6"},
  };
  for (const auto& c : cases) {
    const Date date = DateOf(c.from);
    KSDateSubtractCalendarTimeSpan(date.get(), &c.span);
    EXPECT_EQ(UtcOf(date.get()), c.to) << c.from;
  }
  Date early(KSDateNew(), KSDateDestroy);
  // An offset of -48 is not applied as a shift: in the next test the same value leaves noon at
  // noon in UTC.
  const KSTimeRec year3 = {.year = 3, .month = 6, .day = 1, .utcOffset = -48};
  KSDateSetTimeFromRec(early.get(), &year3);
  const KSCalendarTimeSpan five_years = {.years = 5};
  KSDateSubtractCalendarTimeSpan(early.get(), &five_years);
  EXPECT_EQ(KSDateGetUTCTime(early.get()).year, 0);
}

TEST(Date, RecordsAreCheckedAndTakenInTheirOffset) {
  Date date(KSDateNew(), KSDateDestroy);
  EXPECT_EQ(UtcOf(date.get()), "1970-01-01 00:00:00 w4");
  const KSTimeRec leap = {.year = 1968, .month = 2, .day = 29, .hour = 12, .utcOffset = -48};
  KSDateSetTimeFromRec(date.get(), &leap);
  EXPECT_EQ(UtcOf(date.get()), "1968-02-29 12:00:00 w4");
  const Date epoch(KSDateNew(), KSDateDestroy);
  const KSTimeSpan span = KSTimeSpanNew();
  KSDateExactDiff(date.get(), epoch.get(), span);
  KSBool overflow = false;
  EXPECT_EQ(KSTimeSpanGetKSInt32(span, &overflow), -58017600);

  for (const KSTimeRec bad : {KSTimeRec{.year = 2023, .month = 2, .day = 29},
                              KSTimeRec{.year = 2023, .month = 13, .day = 1},
                              KSTimeRec{.year = 2023, .month = 0, .day = 1},
                              KSTimeRec{.year = 2023, .month = 1, .day = 1, .hour = 24},
                              KSTimeRec{.year = 2023, .month = 1, .day = 1, .second = 60}}) {
    // A refused record must not disturb the earlier value, which is why one date can serve the
    // whole loop.
    EXPECT_RAISES(0x40000003, KSDateSetTimeFromRec(date.get(), &bad));
    EXPECT_EQ(UtcOf(date.get()), "1968-02-29 12:00:00 w4");
  }

  // Offsets count half hours, so 2 is one hour. The date keeps it for its local time, while the
  // UTC record reports 0.
  const KSTimeRec summer = {.year = 2024, .month = 6, .day = 1, .hour = 10, .utcOffset = 2};
  KSDateSetTimeFromRec(date.get(), &summer);
  EXPECT_EQ(UtcOf(date.get()), "2024-06-01 09:00:00 w6");
  EXPECT_EQ(KSDateGetUTCTime(date.get()).utcOffset, 0);
  const KSTimeRec local = KSDateGetLocalTime(date.get());
  EXPECT_EQ(local.hour, 10);
  EXPECT_EQ(local.utcOffset, 2);

  KSTimeSpanSet(span, -1, 0);
  KSTimeSpan big = KSTimeSpanNew();
  KSTimeSpanSetFromKSInt32(big, INT32_MIN);
  // Negating -2^31 gives 2^31, which the span holds but an int32_t does not. Negating again brings
  // back a value that fits.
  KSTimeSpanNegate(big);
  EXPECT_EQ(KSTimeSpanGetKSInt32(big, &overflow), 0);
  EXPECT_TRUE(overflow);
  KSTimeSpanNegate(big);
  // A read that fits does not clear the flag, so it is reset by hand before the next check.
  overflow = false;
  EXPECT_EQ(KSTimeSpanGetKSInt32(big, &overflow), INT32_MIN);
  EXPECT_FALSE(overflow);
  KSTimeSpanSetFromKSInt32(big, 0);
  EXPECT_EQ(KSTimeSpanCompare(span, big), -1);
  KSTimeSpanDestroy(big);
  KSTimeSpanDestroy(span);
}

TEST(Date, CalendarDifferencesBorrowAgainstTheEarlierDate) {
  const KSCalendarTimeSpan expected = {.months = 1, .days = 24};
  const Date early = DateOf("D:20240115000000Z"), late = DateOf("D:20240310000000Z");
  // Both orders must give the same unsigned span: one month to 15 February, then 24 days to 10
  // March 2024.
  for (const auto& [a, b] :
       {std::pair(early.get(), late.get()), std::pair(late.get(), early.get())}) {
    KSCalendarTimeSpan diff = {9, 9, 9, 9, 9, 9};
    KSDateCalendarDiff(a, b, &diff);
    // The whole record is compared, so a 9 left in a field that the call did not write would fail
    // here.
    EXPECT_EQ(std::memcmp(&diff, &expected, sizeof diff), 0) << diff.months << " " << diff.days;
  }
  KSCalendarTimeSpan none = {9, 9, 9, 9, 9, 9};
  KSDateCalendarDiff(early.get(), early.get(), &none);
  EXPECT_EQ(none.years + none.months + none.days + none.hours + none.minutes + none.seconds, 0u);

  const KSCalendarTimeSpan month = {.months = 1}, days = {.days = 31};
  EXPECT_EQ(KSCalendarTimeSpanCompare(&month, &days, DateOf("D:20230101000000Z").get()), 0);
  EXPECT_EQ(KSCalendarTimeSpanCompare(&month, &days, DateOf("D:20230201000000Z").get()), -1);
  EXPECT_EQ(KSCalendarTimeSpanCompare(&month, &days, nullptr), 0);
}

Date DateIn(const char* text, KSDateFormat format) {
  Date date(KSDateNew(), KSDateDestroy);
  KSDateSetTimeFromString(date.get(), text, format);
  return date;
}

std::string TextOf(KSDate date, KSDateFormat format) {
  char* text = KSDateGetTimeString(date, format);
  // The caller owns the returned text, so it is copied before KSfree gives the buffer back.
  std::string result = text;
  KSfree(text);
  return result;
}

TEST(Date, WritesAndReadsEveryFormWithItsOffset) {
  struct Row {
    KSDateFormat format;
    const char* texts[3];  // offsets 0, +90 and -300 minutes
  };
  // The texts of a row mean one instant: 03:04:05 at +90 minutes is 04:34:05, and at -300 minutes
  // it is 22:04:05 the day before. Equal instants do not prove that the offset was kept, so each
  // text must also be written back unchanged.
  const Row rows[] = {
      {KSDateFormatPDF,
       {"D:20240102030405Z", "D:20240102043405+01'30'", "D:20240101220405-05'00'"}},
      {KSDateFormatReadableDot,
       {"2024.01.02 03:04:05 Z", "2024.01.02 04:34:05 +01'30'", "2024.01.01 22:04:05 -05'00'"}},
      {KSDateFormatReadableDash,
       {"2024-01-02 03:04:05 Z", "2024-01-02 04:34:05 +01'30'", "2024-01-01 22:04:05 -05'00'"}},
      {KSDateFormatUTCTime, {"240102030405Z", "240102043405+0130", "240101220405-0500"}},
      {KSDateFormatGeneralizedTime,
       {"20240102030405Z", "20240102043405+0130", "20240101220405-0500"}}};
  const Date instant = DateOf("D:20240102030405Z");
  for (const Row& row : rows) {
    for (const char* text : row.texts) {
      SCOPED_TRACE(text);
      const Date date = DateIn(text, row.format);
      EXPECT_EQ(KSDateCompare(date.get(), instant.get()), 0);
      EXPECT_EQ(TextOf(date.get(), row.format), text);
    }
  }
  EXPECT_RAISES(0x40000003, KSDateGetTimeString(instant.get(), 6));
}

TEST(Date, ReadsTheShortAndX680Forms) {
  const auto same = [](const char* text, KSDateFormat format, const char* pdf) {
    SCOPED_TRACE(text);
    EXPECT_EQ(KSDateCompare(DateIn(text, format).get(), DateOf(pdf).get()), 0);
  };
  same("D:2024Z", KSDateFormatPDF, "D:20240101000000Z");
  same("20240102030405Z", KSDateFormatPDF, "D:20240102030405Z");
  same("D:20240102030405Z00'00'", KSDateFormatPDF, "D:20240102030405Z");
  // Two-digit years turn over at 50: 49 is 2049 and 50 is 1950.
  same("490101000000Z", KSDateFormatUTCTime, "D:20490101000000Z");
  same("500101000000Z", KSDateFormatUTCTime, "D:19500101000000Z");
  same("2401020304Z", KSDateFormatUTCTime, "D:20240102030400Z");
  same("240102030405.123Z", KSDateFormatUTCTime, "D:20240102030405Z");
  same("2024010203Z", KSDateFormatGeneralizedTime, "D:20240102030000Z");
  // A readable text without a zone is taken as UTC, whereas a PDF text without one is local time.
  same("2024.01.02 03:04:05", KSDateFormatReadableDot, "D:20240102030405Z");
  same("2024.01.02 03:04:05 +01'30'", KSDateFormatReadableDot, "D:20240102013405Z");
}

// An offset may stop after its hours or its minutes, and a year alone is a date after "D:".
TEST(Date, ReadsPdfTextsThatLeaveOutTheEndOfTheOffset) {
  const struct {
    const char* text;
    const char* utc;
    const char* written;
  } rows[] = {{"D:20240102030405+01'00", "D:20240102020405Z", "D:20240102030405+01'00'"},
              {"D:20240102030405+01", "D:20240102020405Z", "D:20240102030405+01'00'"},
              {"D:20240102030405+01'", "D:20240102020405Z", "D:20240102030405+01'00'"},
              {"D:20240102030405-05'30", "D:20240102083405Z", "D:20240102030405-05'30'"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const Date date = DateOf(row.text);
    EXPECT_EQ(KSDateCompare(date.get(), DateOf(row.utc).get()), 0);
    EXPECT_EQ(TextOf(date.get(), KSDateFormatPDF), row.written);
  }
  // Both are local time in the system's zone.
  EXPECT_EQ(KSDateCompare(DateOf("D:2024").get(), DateOf("D:20240101000000").get()), 0);
  // Two dates reset to the epoch would be equal as well, so this shows that the check above did
  // not pass for that reason.
  EXPECT_NE(TextOf(DateOf("D:2024").get(), KSDateFormatPDF), "D:19700101000000Z");
}

TEST(Date, RefusedTextsClearTheDate) {
  // The rows come close to accepted forms: a bare year needs its "D:", PDF offset minutes need an
  // apostrophe before them while UTCTime allows none, short fields need their leading zero, and
  // separators must suit the format.
  const std::pair<const char*, KSDateFormat> refused[] = {
      {"D:20240102030405+24'00'", KSDateFormatPDF},
      {"2024", KSDateFormatPDF},
      {"D:20240102030405+0100", KSDateFormatPDF},
      {"D:20240102030405+01'0", KSDateFormatPDF},
      {"D:20240102030405+01x", KSDateFormatPDF},
      {"D:20230230", KSDateFormatPDF},
      {"D:20231301", KSDateFormatPDF},
      {"D:20240102030405Zx", KSDateFormatPDF},
      {"240102030405Zx", KSDateFormatUTCTime},
      {"240102030405+01'30'", KSDateFormatUTCTime},
      {"202401020304.5Z", KSDateFormatGeneralizedTime},
      {"2024.1.2 03:04:05", KSDateFormatReadableDot},
      {"2024-01-02 03:04:05", KSDateFormatReadableDot},
      {nullptr, KSDateFormatPDF},
      {"D:20240102030405Z", 0}};
  const Date epoch = DateOf("D:19700101000000Z");
  for (const auto& [refused_text, refused_format] : refused) {
    const char* text = refused_text;
    const KSDateFormat format = refused_format;
    SCOPED_TRACE(text ? text : "null");
    // The date starts with a time and an offset that both differ from the reset state. The
    // comparison shows that the instant was cleared, and the Z in the text that the offset was
    // too.
    const Date date = DateOf("D:20240102030405+01'30'");
    EXPECT_RAISES(0x40000003, KSDateSetTimeFromString(date.get(), text, format));
    EXPECT_EQ(KSDateCompare(date.get(), epoch.get()), 0);
    EXPECT_EQ(TextOf(date.get(), KSDateFormatPDF), "D:19700101000000Z");
  }
}

TEST(Date, SpansFromText) {
  const std::unique_ptr<std::remove_pointer_t<KSTimeSpan>, decltype(&KSTimeSpanDestroy)> span(
      KSTimeSpanNew(), KSTimeSpanDestroy);
  KSBool overflow = false;
  KSTimeSpanSetFromString(span.get(), "-90");
  EXPECT_EQ(KSTimeSpanGetKSInt32(span.get(), &overflow), -90);
  KSTimeSpanSetFromString(span.get(), "-2147483648");
  EXPECT_EQ(KSTimeSpanGetKSInt32(span.get(), &overflow), INT32_MIN);
  EXPECT_FALSE(overflow);
  // This parses, since a span is wider than 32 bits; only reading it as an int32_t overflows.
  KSTimeSpanSetFromString(span.get(), "2147483648");
  EXPECT_EQ(KSTimeSpanGetKSInt32(span.get(), &overflow), 0);
  EXPECT_TRUE(overflow);
  for (const char* zero : {"", "-"}) {
    // A lone minus sign counts as zero and raises no error.
    KSTimeSpanSetFromString(span.get(), zero);
    // The flag pointer may be null when the caller does not need it.
    EXPECT_EQ(KSTimeSpanGetKSInt32(span.get(), nullptr), 0);
  }
  for (const char* bad : {"+5", "1 2", "1.5"}) {
    EXPECT_RAISES(0x40000003, KSTimeSpanSetFromString(span.get(), bad)) << bad;
  }
}

}  // namespace
}  // namespace zolf
