// The colour profile that a document's first output intent names (ISO 32000-1, 14.11.5).
#pragma once

#include <optional>

#include "color/profile.h"
#include "cos/objects/views.h"
#include "zolf/document.h"

namespace zolf {

// Null when there is no output intent, or it lacks the key.
CosValue PDDocGetOutputIntentEntry(PDDoc doc, CosKey key);
bool PDDocHasOutputCondition(PDDoc doc);
bool PDDocHasDestOutputProfile(PDDoc doc);

// The ICC data that is embedded, or that a reference leads to and its checksum confirms.
std::optional<Bytes> ReadOutputProfile(PDDoc doc);
// The profile made of that data, else that of a well-known printing condition; null when the
// intent names no condition, or its data make no profile. The document keeps it while its output
// intent names the same one.
Ref<const kce::Profile> DocumentOutputProfile(PDDoc doc);
// What drawing takes: the profile made of the intent's data, also without a condition, else that
// of the condition; or null.
Ref<const kce::Profile> DrawingOutputProfile(PDDoc doc);
// The same with a reference for the caller. `has_data`, which may be null, tells which it was.
const kce::Profile* PDDocGetOutputProfileHandle(PDDoc doc, KSBool* has_data);

}  // namespace zolf
