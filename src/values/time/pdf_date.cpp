/*
 * Reads PDF date strings into time records and writes records back as such strings. Parse consumes
 * the text from the front through one DateReader: a required year, the fields of kFieldsAfterYear
 * in their written order, then the zone through ReadZone. A record holds its offset in units of
 * kMinutesPerOffsetUnit minutes, so both directions convert between those units and the hours and
 * minutes of the text.
 */
#include "values/time/pdf_date.h"

#include <cstdlib>

#include "values/numbers/print.h"
#include "values/time/calendar.h"
#include "values/time/clock.h"
#include "values/time/date_reader.h"

namespace zolf {
namespace {

constexpr int kUnitsPerHour = 60 / kMinutesPerOffsetUnit;
constexpr int kUnitsPerDay = 24 * kUnitsPerHour;

struct Field {
  int16_t KSTimeRec::*member;
  int least;
  int greatest;
};

constexpr Field kFieldsAfterYear[] = {{&KSTimeRec::month, 1, 12},
                                      {&KSTimeRec::day, 1, 31},
                                      {&KSTimeRec::hour, 0, 23},
                                      {&KSTimeRec::minute, 0, 59},
                                      {&KSTimeRec::second, 0, 59}};

// The minutes and either apostrophe may be missing from the end of an offset.
bool ReadZone(DateReader& reader, int16_t& offset) {
  if (reader.Accept("Z")) return true;
  // Measured before the sign is consumed. Fewer than four characters that hold no sign with two
  // digits, such as "" or "+1", count as no zone; longer ones fail.
  const bool is_remnant = reader.remaining() < sizeof "+HH'" - 1;
  const int sign = reader.ReadSign();
  int hours = 0;
  if (sign == 0 || !reader.ReadDigits(2, hours)) {
    if (is_remnant) offset = kKSTimeRecNoOffset;
    return is_remnant;
  }
  int units = hours * kUnitsPerHour;
  if (units > kUnitsPerDay || (reader.remaining() > 0 && !reader.Accept("'"))) return false;
  if (int minutes = 0; reader.ReadDigits(2, minutes)) {
    units += minutes / kMinutesPerOffsetUnit;
    if (units >= kUnitsPerDay || (reader.remaining() > 0 && !reader.Accept("'"))) return false;
  } else if (reader.remaining() >= sizeof "mm'" - 1) {
    // Three or more characters that do not start with two digits are refused, while "+01'0" passes
    // as one hour.
    return false;
  }
  offset = static_cast<int16_t>(sign * units);
  return true;
}

bool Parse(std::string_view text, KSTimeRec& record) {
  record = {};
  record.month = record.day = 1;
  DateReader reader(text);
  reader.Accept("D:");
  if (!reader.ReadDigits(4, record.year)) return false;
  for (const Field& field : kFieldsAfterYear) {
    // A text that ends early skips ReadZone and keeps the defaults: "D:202403" gives 1 March,
    // 00:00:00 and offset 0.
    if (reader.remaining() < 2) return true;
    int16_t& value = record.*field.member;
    if (!reader.ReadDigits(2, value) || value < field.least || value > field.greatest) return false;
  }
  return ReadZone(reader, record.utcOffset);
}

}  // namespace

std::optional<KSTimeRec> ParsePdfDate(std::string_view text) {
  KSTimeRec record;
  if (!Parse(text, record)) return std::nullopt;
  return record;
}

KSBool PDDateStringToTimeRec(const char* text, KSTimeRec* record) {
  return record && Parse(ViewOf(text), *record);
}

String PDTimeRecToDateString(const KSTimeRec& r) {
  const String time = PrintToString("D:%04d%02d%02d%02d%02d%02d", r.year, r.month, r.day, r.hour,
                                    r.minute, r.second);
  // Comes first because the marker means no known zone and must not be printed as a distance from
  // UTC.
  if (r.utcOffset <= kKSTimeRecNoOffset) return time;
  if (r.utcOffset == 0) return time + 'Z';
  const int minutes = std::abs(r.utcOffset) * kMinutesPerOffsetUnit;
  return time +
         PrintToString("%c%02d'%02d'", r.utcOffset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

String CurrentPdfDate() {
  KSTimeRec now = TimeRecAt(0, 0);
  KSGetLocalTimeRec(&now);
  return PDTimeRecToDateString(now);
}

}  // namespace zolf
