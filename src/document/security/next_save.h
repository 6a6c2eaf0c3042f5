// The security of a document's next save, and what a save asks of it.
#pragma once

#include "cos/writing/save_crypt.h"
#include "document/security/handlers.h"

namespace zolf {

// Prepares the encryption dictionary of the next save and holds its file key, which is wiped when
// this goes. The key is empty for a save without encryption.
class SaveKey {
 public:
  explicit SaveKey(PDDoc doc);

  const CosSaveCrypt& crypt() const { return crypt_; }

 private:
  void Prepare(PDDoc doc, SecHandler handler);

  std::optional<HandlerKey> key_;
  CosSaveCrypt crypt_ = {.version = 0};
};

// Whether the next save has another security handler than the document's file.
bool SecurityHandlerWillChange(PDDoc doc);
bool PDDocSkipsMetadataEncryption(PDDoc doc);

// Makes the next save's security the current one, or the current one that of the next save.
void PDDocAdoptNewSecurity(PDDoc doc);
void PDDocRevertNewSecurity(PDDoc doc);

// Function-table entries, beside those of zolf/security.h.
int32_t PDDocGetNewCryptVersion(PDDoc doc);
int32_t PDDocGetNewSecurityRevision(PDDoc doc);
uint64_t PDDocNewSecurityQuery(PDDoc doc, uint32_t value);
KSBool PDDocCopySecurityIfSameHandler(PDDoc doc, PDDoc source);
KSBool PDCryptApplySecuritySettings(PDDoc doc, KSCab settings);

}  // namespace zolf
