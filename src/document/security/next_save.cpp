#include "document/security/next_save.h"

// No security handler can be bound yet, so every document is saved as it was opened: in the clear.
namespace zolf {

SaveKey::SaveKey(PDDoc doc) : doc_(doc) {}
SaveKey::~SaveKey() = default;

bool SecurityHandlerWillChange(PDDoc) { return false; }
bool PDDocSkipsMetadataEncryption(PDDoc) { return false; }
void PDDocAdoptNewSecurity(PDDoc) {}
void PDDocRevertNewSecurity(PDDoc) {}

}  // namespace zolf
