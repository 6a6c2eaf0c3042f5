// The automatic permission handler "FileAttachment".
#pragma once

#include "zolf/permissions.h"

namespace zolf::attachments::fs {

// What the handler answers for a document whose container refuses changes to embedded files.
PDPermAnswer TableAnswer(PDPermObject object, PDPermOperation operation);
void RegisterPermHandler();

}  // namespace zolf::attachments::fs
