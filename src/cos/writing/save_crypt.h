// How a save learns which encryption to write.
#pragma once

#include <cstdint>

#include "runtime/containers.h"
#include "zolf/cos.h"

namespace zolf {

struct CosCryptParams;

// The key of the file to be written. The rest of its encryption is the document's `next_crypt`.
struct CosSaveCrypt {
  ByteSpan key = {};
  int32_t version = 1;
};

// The longest file key of an encryption version, or -1 for an unknown version.
int32_t MaxFileKeyBytes(int32_t version);

// Raises for an encryption dictionary whose stated key length its version does not allow.
void CosSaveCheckCryptData(CosDoc doc);
// Raises for a key that its version does not allow, and returns `crypt` with the key cut to size
// where that is tolerated.
CosSaveCrypt CosSaveCheckFileKey(CosDoc doc, CosSaveCrypt crypt);
// Whether the next save would be encrypted otherwise than the document's file.
bool CosSaveCryptChanged(CosDoc doc, const CosSaveCrypt& crypt);
// The encryption that a full save writes.
CosCryptParams CryptForFullSave(CosDoc doc, const CosSaveCrypt& crypt);

// Whether the file has a crypt filter for embedded files whose key is not known.
bool CosDocEmbeddedFilesInClear(CosDoc doc);

}  // namespace zolf
