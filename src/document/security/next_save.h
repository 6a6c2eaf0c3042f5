// What a save asks of security.
#pragma once

#include "cos/writing/save_crypt.h"
#include "zolf/document.h"

namespace zolf {

// Prepares the encryption dictionary of the next save and holds its file key, which is wiped when
// this goes. The key is empty for a save without encryption.
class SaveKey {
 public:
  explicit SaveKey(PDDoc doc);
  SaveKey(const SaveKey&) = delete;
  SaveKey& operator=(const SaveKey&) = delete;
  ~SaveKey();

  const CosSaveCrypt& crypt() const { return crypt_; }

 private:
  PDDoc doc_;
  CosSaveCrypt crypt_ = {.version = 0};
};

// Whether the next save has another security handler than the document's file.
bool SecurityHandlerWillChange(PDDoc doc);
bool PDDocSkipsMetadataEncryption(PDDoc doc);

// Makes the next save's security the current one, or the current one that of the next save.
void PDDocAdoptNewSecurity(PDDoc doc);
void PDDocRevertNewSecurity(PDDoc doc);

}  // namespace zolf
