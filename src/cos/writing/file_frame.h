// What frames a file's objects: the header, the trailer and the end lines (ISO 32000-1, 7.5).
#pragma once

#include <cstdint>
#include <optional>

#include "cos/writing/object_writer.h"
#include "cos/writing/save_context.h"

namespace zolf {

// Brings the document's version and the catalog's /Version into line with the kind of save.
void CosSavePrepareVersion(SaveContext& context);

// The request's header line, or one made from the version; then the line that marks the file as
// binary.
void CosWriteFileHeader(SaveContext& context);

enum class TrailerKeys {
  kAll,      // /Root, /Encrypt, /Info and /ID
  kShort,    // /Root and /Encrypt
  kMinimal,  // /Encrypt and /ID
};

// A classic table that has been written.
struct WrittenTable {
  uint64_t offset = 0;
  uint64_t first_entry = 0;
  uint32_t highest_number = 0;
  String checksum = {};                        // empty unless the document asks for one
  std::optional<uint64_t> hybrid_stream = {};  // for the trailer's /XRefStm
};

void CosWriteTrailerRefs(SaveContext& context, ObjectWriter& writer, TrailerKeys keys);
// The trailer of `table`, which then is the context's last section; or, with null, of a file that
// has no cross-reference data.
void CosWriteTrailer(SaveContext& context, const WrittenTable* table, TrailerKeys keys);

// The end lines, naming the last section.
void CosWriteStartXref(SaveContext& context);
// The end lines, naming any offset. Unless that is 0, they end the file's newest revision.
void CosWriteStartXrefAt(SaveContext& context, uint64_t offset);

}  // namespace zolf
