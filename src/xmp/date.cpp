/*
 * Turns XMP date text into an XmpDate record and back. ParseXmpDate moves one DateReader through
 * the text from left to right, and the first mismatch throws kXmpErrBadValue. A month or day of 0
 * means that the text left it out, and FormatXmpDate uses that to decide where to stop.
 */
#include "xmp/date.h"

#include <cstdio>

#include "xmp/error.h"

namespace zolf::xmp {
namespace {

// A cursor over text that it does not own, so the caller's characters must outlive the reader. at_
// moves only forward and stops at the end.
class DateReader {
 public:
  explicit DateReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ == text_.size(); }
  bool Take(char c) {
    if (AtEnd() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  // Exactly `digits` digits (at least that many when `more` is set), within [low, high].
  int32_t Number(int digits, int32_t low, int32_t high, bool more = false) {
    int64_t value = 0;
    int count = 0;
    while (!AtEnd() && text_[at_] >= '0' && text_[at_] <= '9' && (more || count < digits)) {
      value = value * 10 + (text_[at_++] - '0');
      // A tenth digit fails here, so value stays below 10^10 and int64_t cannot overflow, however
      // long the year is.
      if (++count > 9) Fail();
    }
    if (count < digits || value < low || value > high) Fail();
    return static_cast<int32_t>(value);
  }
  [[noreturn]] static void Fail() { ThrowXmp(kXmpErrBadValue, "Invalid date string"); }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

void ReadZone(DateReader& reader, XmpDate& date) {
  if (reader.AtEnd()) return;
  date.has_zone = true;
  if (reader.Take('Z')) return;
  const char sign = reader.Peek();
  if (!reader.Take('+') && !reader.Take('-')) DateReader::Fail();
  date.zone_sign = sign == '+' ? 1 : -1;
  date.zone_hour = reader.Number(2, 0, 23);
  if (!reader.Take(':')) DateReader::Fail();
  date.zone_minute = reader.Number(2, 0, 59);
  // "+00:00" and "-00:00" become the same record as "Z", so they compare equal and print as "Z".
  if (date.zone_hour == 0 && date.zone_minute == 0) date.zone_sign = 0;
}

}  // namespace

XmpDate ParseXmpDate(std::string_view text) {
  DateReader reader(text);
  XmpDate date;
  const bool negative = reader.Take('-');
  // The sign was taken first, so "-0044" gives -44. A year may have more than four digits but not
  // fewer.
  date.year = reader.Number(4, 0, 999999999, /*more=*/true) * (negative ? -1 : 1);
  date.has_date = true;
  if (reader.Take('-')) {
    date.month = reader.Number(2, 1, 12);
    if (reader.Take('-')) date.day = reader.Number(2, 1, 31);
  }
  // A time may follow a bare year or month: "2024T10:30" is accepted and leaves month and day at
  // 0.
  if (reader.Take('T')) {
    date.has_time = true;
    date.hour = reader.Number(2, 0, 23);
    if (!reader.Take(':')) DateReader::Fail();
    date.minute = reader.Number(2, 0, 59);
    if (reader.Take(':')) {
      date.second = reader.Number(2, 0, 59);
      if (reader.Take('.')) {
        // Nanoseconds: the first nine digits count, further ones are dropped.
        int32_t digits = 0;
        while (!reader.AtEnd() && reader.Peek() >= '0' && reader.Peek() <= '9') {
          const int32_t digit = reader.Number(1, 0, 9);
          if (digits++ < 9) date.nanosecond = date.nanosecond * 10 + digit;
        }
        if (digits == 0) DateReader::Fail();
        // Scales a short fraction to nanoseconds: ".5" reads 5 with digits at 1, and eight
        // multiplications give 500000000.
        for (; digits < 9; ++digits) date.nanosecond *= 10;
      }
    }
    ReadZone(reader, date);
  }
  // Leftover text is an error. "2024Z" ends here, because a zone is read only after a time.
  if (!reader.AtEnd()) DateReader::Fail();
  return date;
}

String FormatXmpDate(const XmpDate& date) {
  char buffer[80];
  int length = std::snprintf(buffer, sizeof buffer, "%04d", date.year);
  if (date.month == 0 && !date.has_time) return String(buffer, length);
  // A time needs a full date before it, so a missing month or day is written as 01: 2024 with
  // 10:30 becomes "2024-01-01T10:30:00".
  length +=
      std::snprintf(buffer + length, sizeof buffer - length, "-%02d", date.month ? date.month : 1);
  if (date.day == 0 && !date.has_time) return String(buffer, length);
  length +=
      std::snprintf(buffer + length, sizeof buffer - length, "-%02d", date.day ? date.day : 1);
  if (!date.has_time) return String(buffer, length);
  length += std::snprintf(buffer + length, sizeof buffer - length, "T%02d:%02d:%02d", date.hour,
                          date.minute, date.second);
  if (date.nanosecond > 0) {
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, "%09d", date.nanosecond);
    // Trailing zeros are dropped, so 500000000 prints as ".5". The loop stops at a nonzero digit,
    // which exists because nanosecond is above 0.
    std::string_view digits(fraction);
    while (digits.ends_with('0')) digits.remove_suffix(1);
    length += std::snprintf(buffer + length, sizeof buffer - length, ".%.*s",
                            static_cast<int>(digits.size()), digits.data());
  }
  if (date.has_zone) {
    if (date.zone_sign == 0) {
      length += std::snprintf(buffer + length, sizeof buffer - length, "Z");
    } else {
      length += std::snprintf(buffer + length, sizeof buffer - length, "%c%02d:%02d",
                              date.zone_sign > 0 ? '+' : '-', date.zone_hour, date.zone_minute);
    }
  }
  return String(buffer, length);
}

}  // namespace zolf::xmp
