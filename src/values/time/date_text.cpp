// The five text forms of a date.

#include <cstdlib>

#include "values/numbers/print.h"
#include "values/time/calendar.h"
#include "values/time/date_reader.h"

using namespace zolf;

namespace {

// Two-digit years from this one on belong to the twentieth century (RFC 5280, 4.1.2.5.1).
constexpr int kPivotYear = 50;

struct Form {
  const char* fields;
  const char* offset;
};

// By KSDateFormat, from KSDateFormatPDF on.
constexpr Form kForms[] = {
    {"D:%04d%02d%02d%02d%02d%02d", "%c%02d'%02d'"},
    {"%04d.%02d.%02d %02d:%02d:%02d ", "%c%02d'%02d'"},
    {"%04d-%02d-%02d %02d:%02d:%02d ", "%c%02d'%02d'"},
    {"%02d%02d%02d%02d%02d%02d", "%c%02d%02d"},
    {"%04d%02d%02d%02d%02d%02d", "%c%02d%02d"},
};

String Write(const _t_KSDateRec& date, KSDateFormat format) {
  Require(format >= KSDateFormatPDF && format <= KSDateFormatGeneralizedTime);
  const Form& form = kForms[format - KSDateFormatPDF];
  const KSTimeRec t = TimeRecAt(date.instant, date.offset);
  const int year = format == KSDateFormatUTCTime ? t.year % 100 : t.year;
  const String fields =
      PrintToString(form.fields, year, t.month, t.day, t.hour, t.minute, t.second);
  if (date.offset == 0) return fields + 'Z';
  const int minutes = std::abs(date.offset);
  return fields +
         PrintToString(form.offset, date.offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

// Each Read function gives the offset in minutes, or none when the text is malformed.
using Offset = std::optional<int32_t>;

Offset MakeOffset(int sign, int hours, int minutes) {
  if (sign == 0 || hours > 23 || minutes > 59) return std::nullopt;
  return sign * (hours * 60 + minutes);
}

// "+HH", `mark`, "mm", `mark`.
Offset ReadFullOffset(DateReader& in, std::string_view mark) {
  const int sign = in.ReadSign();
  int hours = 0, minutes = 0;
  if (!in.ReadDigits(2, hours) || !in.Accept(mark) || !in.ReadDigits(2, minutes) ||
      !in.Accept(mark)) {
    return std::nullopt;
  }
  return MakeOffset(sign, hours, minutes);
}

// An offset may end after its hours or its minutes, with or without their apostrophes ("+01",
// "+01'", "+01'00"), but only at the end of the text; after a whole "+01'00'" nothing more is
// read (ISO 32000-1, 7.9.4).
Offset ReadPdfOffset(DateReader& in) {
  const int sign = in.ReadSign();
  int hours = 0, minutes = 0;
  if (!in.ReadDigits(2, hours)) return std::nullopt;
  const bool is_whole = in.Accept("'") && in.ReadDigits(2, minutes) && in.Accept("'");
  if (!is_whole && in.remaining() > 0) return std::nullopt;
  return MakeOffset(sign, hours, minutes);
}

// A year alone is a date after the "D:" prefix (ISO 32000-1, 7.9.4); without the prefix the year
// must be followed by something, so that four bare digits are not taken for one.
constexpr size_t kPdfDateShortest = 5;
constexpr size_t kYearDigits = 4;

Offset ReadPdf(DateReader& in, CivilTime& t) {
  const bool has_prefix = in.remaining() > 2 && in.Accept("D:");
  const size_t shortest = has_prefix ? kYearDigits : kPdfDateShortest;
  if (in.remaining() < shortest || !in.ReadDigits(kYearDigits, t.year)) return std::nullopt;
  for (int64_t* field : {&t.month, &t.day, &t.hour, &t.minute, &t.second}) {
    if (!in.ReadDigits(2, *field)) break;
  }
  if (in.remaining() == 0) return CurrentUtcOffset();
  if (!in.Accept("Z")) return ReadPdfOffset(in);
  return in.remaining() == 0 || in.Accept("00") ? Offset(0) : std::nullopt;
}

Offset ReadReadable(DateReader& in, CivilTime& t, std::string_view separator) {
  const auto field = [&](std::string_view before, int64_t& value) {
    return in.Accept(before) && in.ReadDigits(2, value);
  };
  const bool has_fields = in.ReadDigits(4, t.year) && field(separator, t.month) &&
                          field(separator, t.day) && field(" ", t.hour) && field(":", t.minute) &&
                          field(":", t.second);
  if (!has_fields || (in.remaining() > 0 && !in.Accept(" "))) return std::nullopt;
  return ReadFullOffset(in, "'").value_or(0);
}

// UTCTime and GeneralizedTime (ITU-T X.680).
Offset ReadAsn1(DateReader& in, CivilTime& t, size_t year_digits) {
  if (!in.ReadDigits(year_digits, t.year) || !in.ReadDigits(2, t.month) ||
      !in.ReadDigits(2, t.day) || !in.ReadDigits(2, t.hour)) {
    return std::nullopt;
  }
  if (year_digits == 2) t.year += t.year < kPivotYear ? 2000 : 1900;
  if (in.ReadDigits(2, t.minute) && in.ReadDigits(2, t.second) &&
      (in.Accept(".") || in.Accept(","))) {
    for (int ignored = 0; in.AtDigit();) in.ReadDigits(1, ignored);
  }
  if (in.remaining() == 0) return CurrentUtcOffset();
  if (!in.Accept("Z")) return ReadFullOffset(in, "");
  return in.remaining() == 0 ? Offset(0) : std::nullopt;
}

Offset Read(DateReader in, KSDateFormat format, CivilTime& time) {
  switch (format) {
    case KSDateFormatPDF:
      return ReadPdf(in, time);
    case KSDateFormatReadableDot:
      return ReadReadable(in, time, ".");
    case KSDateFormatReadableDash:
      return ReadReadable(in, time, "-");
    case KSDateFormatUTCTime:
      return ReadAsn1(in, time, 2);
    case KSDateFormatGeneralizedTime:
      return ReadAsn1(in, time, 4);
    default:
      return std::nullopt;
  }
}

}  // namespace

char* KSDateGetTimeString(KSDate date, KSDateFormat format) {
  return Guard([&] { return KSstrdup(Write(Required(date), format)).release(); });
}

void KSDateSetTimeFromString(KSDate date, const char* text, KSDateFormat format) {
  Guard([&] {
    KSDateClear(date);
    CivilTime time;
    const Offset offset = Read(DateReader(ViewOf(text)), format, time);
    Require(offset && IsValid(time));
    date->offset = *offset;
    date->instant = InstantOf(time) - *offset * kSecondsPerMinute;
  });
}
