// The date strings of PDF files (ISO 32000-1, 7.9.4) as time records.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/containers.h"
#include "zolf/date.h"

namespace zolf {

// Everything after the year may be missing. A time without a zone has kKSTimeRecNoOffset.
std::optional<KSTimeRec> ParsePdfDate(std::string_view text);
// The same for a C string, which may be null. A failure keeps the fields read so far.
KSBool PDDateStringToTimeRec(const char* text, KSTimeRec* record);

String PDTimeRecToDateString(const KSTimeRec& record);
// The string for KSGetLocalTimeRec.
String CurrentPdfDate();

}  // namespace zolf
