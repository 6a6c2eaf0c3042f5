// The Info dictionary and the document's XMP object kept in step: Info entries are carried into
// XMP when they are written and when Info is newer; XMP is carried back at every save and after
// a whole packet is replaced.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/containers.h"
#include "xmp/date.h"
#include "zolf/date.h"
#include "zolf/document.h"

namespace zolf {

bool PDDocInfoIsNewerThanXMP(PDDoc doc);
// Every Info entry into XMP.
void PDDocSyncXMPFromInfo(PDDoc doc);
// One entry: `value` is the Info string's bytes (a name's text for Trapped).
void PDDocSyncXMPFromInfoEntry(PDDoc doc, std::string_view key, std::string_view value);
// The second key table, into Info.
void PDDocSyncInfoFromXMP(PDDoc doc);

// In UTF-8; nothing when XMP has no value or any step fails.
std::optional<String> PDDocGetInfoValueFromXMP(PDDoc doc, std::string_view key);
// The PDF text of the XMP value when it should prevail over Info's; never raises.
std::optional<String> PDDocGetInfoFromXMP(PDDoc doc, std::string_view key, bool info_has_value);
// After an Info entry was written.
void PDDocInfoDidChange(PDDoc doc, std::string_view key);

xmp::XmpDate XMPDateFromPDTimeRec(const KSTimeRec& record);
// Raises kErrNumberOutOfRange for fields beyond 16 bits. A date without a zone gets offset 0.
KSTimeRec XMPDateToPDTimeRec(const xmp::XmpDate& date);
// A date without a zone stays without one.
String XMPDateToPDDateString(const xmp::XmpDate& date);

}  // namespace zolf
