// Preparing a stream's data for the file being written.
#pragma once

#include <cstdint>

#include "codecs/flate/flate.h"
#include "cos/objects/cipher.h"
#include "cos/objects/views.h"
#include "zolf/cos_file.h"

namespace zolf {

// What a save did to a stream's filters.
struct FilterChange {
  bool IsNone() const { return layers_removed == 0 && !flate_added; }
  // Brings the stream's dictionary, or a copy of it, into line.
  void ApplyTo(CosDict dict) const;

  uint32_t layers_removed = 0;  // from the start of /Filter
  bool flate_added = false;     // only when no other filter is left
};

// Whether the flags may ask for the data to be encoded otherwise.
bool WantsConversion(CosStream stream, CosDocSaveFlags flags);
// Converts `data`, the stream's decrypted bytes, as the flags ask. Data that cannot be decoded
// without an error stays as it is.
FilterChange ConvertStreamData(CosStream stream, CosDocSaveFlags flags, Deflater& deflater,
                               Bytes& data);

// The stream's own bytes, decrypted but still encoded. Raises if they cannot all be read.
Bytes ReadEncodedData(CosStream stream);
Bytes EncryptStreamData(CosCipher& cipher, FileObjNumAndGen id, CosDict dict, ByteSpan data);

}  // namespace zolf
