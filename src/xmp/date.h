// The XMP Date type (ISO 16684-1, 8.2.1.1: a profile of ISO 8601) as a record.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/containers.h"

namespace zolf::xmp {

struct XmpDate {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool has_date = false, has_time = false, has_zone = false;
  int8_t zone_sign = 0;  // -1 west, 0 UTC, +1 east
  int32_t zone_hour = 0, zone_minute = 0;
  int32_t nanosecond = 0;
  bool operator==(const XmpDate&) const = default;
};

// Throws kXmpErrBadValue for text that is no such date.
XmpDate ParseXmpDate(std::string_view text);
// As the year alone, year and month, the date, or the date and time with its zone.
String FormatXmpDate(const XmpDate& date);

}  // namespace zolf::xmp
