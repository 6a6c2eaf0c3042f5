// The information dictionary (ISO 32000-1, 14.3.3), beyond zolf/document.h.
#pragma once

#include <string_view>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "zolf/document.h"

namespace zolf {

// An entry as a PDF text string; empty if it is absent. The raw form ignores the metadata stream.
// Both mend a creation date that a producer mangled, unless told not to.
String GetInfo(PDDoc doc, std::string_view key, bool mend_date = true);
String PDDocGetInfoRaw(PDDoc doc, std::string_view key);
// As PDDocSetInfo.
void SetInfo(PDDoc doc, std::string_view key, std::string_view value);
CosDict PDDocGetOrMakeInfo(PDDoc doc);
void PDDocRemoveInfoAndMetadata(PDDoc doc);

// Mends a date that some producers wrote after 1999, without the document counting as changed.
// Returns whether it did.
bool RepairCreationDate(PDDoc doc);
// The library's name and version.
String ProducerText();

}  // namespace zolf
