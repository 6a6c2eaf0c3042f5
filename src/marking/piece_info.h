// The mark that every compound-document addition carries: the kind of addition and when it was
// written, so that additions can be found again, replaced or removed.
#pragma once

#include <string_view>

#include "cos/objects/views.h"

namespace zolf {

// Puts /LastModified, the current time as a date string, into a dictionary or a stream's
// dictionary; anything else is left alone. The date alone never marks the document changed.
void PDCDSetLastModified(CosValue object);

// Records `kind` (such as "Watermark") in the form's /PieceInfo, keeping what other
// applications keep there, and dates both the record and the form.
void PDCDWritePieceInfo(CosDict form, std::string_view kind, CosDoc doc);

}  // namespace zolf
