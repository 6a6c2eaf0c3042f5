// Finding the page that a reference XObject stands for (ISO 32000-1, 8.10.4).
#pragma once

#include <cstdint>
#include <optional>

#include "document/document.h"
#include "document/hooks.h"

namespace zolf {

// The preference that says what is done about references.
enum class ReferenceMode : uint32_t {
  kIgnore = 0,
  kReport = 1,
  kReportForPdfX = 2,  // with the checks of PDF/X-5
  kRaise = 3,
  kRaiseForPdfX = 4,  // likewise
};
ReferenceMode CurrentReferenceMode();

struct ReferenceTarget {
  DocumentPtr doc;  // null if the reference is not followed
  int32_t number = -1;
  KSErrorCode problem = kNoError;
  String detail;  // of the problem; else the file's name
};

// Opens and checks the target, as `base` says.
ReferenceTarget IPResolveRefXObject(PDDoc doc, CosStream form, const ReferenceBase& base);
// The same, as the preferences say now.
ReferenceTarget IPResolveRefXObject(PDDoc doc, CosStream form);
// The same for those who need no reason.
std::optional<ReferencedPage> ResolveReferencedPage(PDDoc doc, CosStream form,
                                                    const ReferenceBase& base);

}  // namespace zolf
