/*
 * Decides which errors in reading a page may be passed over, from the kind of error and a
 * preference that a scope can switch on.
 */
#include "document/pages/page_errors.h"

#include "document/document.h"
#include "document/preferences.h"

namespace zolf {

bool IsPassingError(KSErrorCode error) {
  return error == kErrNoMemory || error == kErrBytesNotReady || error == kErrUserStop;
}

bool MayIgnorePageError(KSErrorCode error) {
  return !Prefs().strict_page_errors && !IsPassingError(error);
}

// The old value is kept, so leaving an inner scope does not end an outer one.
StrictPageErrors::StrictPageErrors() : previous_(std::exchange(Prefs().strict_page_errors, true)) {}

StrictPageErrors::~StrictPageErrors() { Prefs().strict_page_errors = previous_; }

WaitUnlessStrict::WaitUnlessStrict(PDDoc doc)
    : KSFileModeBinder(doc->file, /*raise=*/false, /*active=*/!Prefs().strict_page_errors) {}

}  // namespace zolf
