// One cross-reference section of a file, be it a table (ISO 32000-1, 7.5.4) or a stream (7.5.8).
// A section knows its layout and trailer; its entries are read only when they are asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "runtime/containers.h"
#include "runtime/memory.h"
#include "syntax/parsed_object.h"

namespace zolf {

struct XrefEntry {
  // The values are those of a cross-reference stream's first field.
  enum class Type : uint8_t { kFree = 0, kInUse = 1, kCompressed = 2, kOther };

  uint32_t number = 0;
  Type type = Type::kFree;
  uint64_t second = 0;           // the next free number, the offset, or the object stream's number
  uint64_t third = 0;            // the generation, or the index in the object stream
  bool negative_offset = false;  // a table's entry that was read as free for that reason

  uint16_t Generation() const {
    return type == Type::kCompressed ? 0 : static_cast<uint16_t>(third);
  }
};

using XrefEntryHandler = FunctionRef<void(const XrefEntry&)>;

struct XrefSubsection {
  uint32_t first = 0;
  uint32_t count = 0;
  uint64_t position = 0;    // of the first entry, in a table
  uint8_t entry_size = 20;  // of a table's entries; some writers end them with one byte, not two
};

// "startxref", an offset and "%%EOF": the end of one revision.
struct EOFSectionRec {
  uint64_t position = 0;
  uint64_t startxref = 0;
  uint64_t end = 0;  // past the line end
  // False for the stand-in that a first-page section has while the file's end names no section.
  bool in_file = true;
};

struct XrefSection : KSAlloc {
  Obj Trailer() const { return trailer.Root(); }

  bool is_stream = false;
  uint64_t offset = 0;            // by which it was reached
  uint64_t keyword_position = 0;  // of "xref", or of the stream's object number
  ParsedTree trailer;             // for a stream, its dictionary
  Vector<XrefSubsection> subsections;
  bool was_rebased = false;  // its lone subsection claimed not to start at object 0
  // The bytes that hold the entries: from "xref" up to "trailer", or the stream's encoded data.
  uint64_t data_start = 0;
  uint64_t data_end = 0;
  // The marker that names this section, if the section ends a revision.
  std::optional<EOFSectionRec> end_marker;
  // What a table's /XRefStm names.
  std::unique_ptr<XrefSection> hybrid_stream;
};

inline uint64_t CountEntries(const XrefSection& section) {
  uint64_t count = 0;
  for (const XrefSubsection& subsection : section.subsections) count += subsection.count;
  return count;
}

}  // namespace zolf
