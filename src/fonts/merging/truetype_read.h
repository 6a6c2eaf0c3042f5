// A TrueType program opened for merging or renaming: its table directory, head and maxp values,
// its code-to-glyph maps and its name records, each read once.
#pragma once

#include <cstdint>
#include <optional>

#include "fontkit/sfnt_reader.h"
#include "fonts/merging/font_library_context.h"
#include "runtime/containers.h"

namespace zolf::merging {

// Codes to glyph indices; glyph 0 is never stored, so a missing code is unmapped.
using CodeMap = Map<uint16_t, uint16_t>;

// Which subtable a map came from.
enum CmapKind : int {
  kCmapNone = 0,
  kCmapMacFormat0 = 100,  // (1, 0) format 0
  kCmapMacFormat6 = 106,  // (1, 0) format 6
  kCmapWinSymbol = 304,   // (3, 0) format 4
  kCmapWinUnicode = 314,  // (3, 1) format 4
};

struct CmapMaps {
  CodeMap map;
  int kind = kCmapNone;
  bool present = false;
};

struct NameRecord {
  uint16_t platform, encoding, language, name_id, length, offset;
};
struct NameTable {
  Vector<NameRecord> records;
  Bytes storage;
};

class TTFRead {
 public:
  // A reader that cannot parse the program keeps its error flag set.
  explicit TTFRead(ByteSpan program);
  ~TTFRead();
  TTFRead(const TTFRead&) = delete;
  TTFRead& operator=(const TTFRead&) = delete;

  bool error() const { return error_; }
  uint32_t version() const { return version_; }
  bool long_offsets() const { return long_offsets_; }
  uint16_t glyph_count() const { return glyph_count_; }
  // In directory order.
  const Vector<FkSfntTable>& tables() const { return tables_; }
  const FkSfntTable* Find(uint32_t tag) const;
  bool HasData(uint32_t tag) const {
    const FkSfntTable* table = Find(tag);
    return table && table->length != 0;
  }
  // A table's bytes; empty when it is missing. One that runs past the program sets the error flag.
  ByteSpan Table(uint32_t tag);
  ByteSpan Table(const FkSfntTable& table);
  bool Contains(const FkSfntTable& table) const {
    return uint64_t{table.offset} + table.length <= source_.data.size();
  }

  // Reads the cmap once: false, with the error flag set, when it is unreadable or unsupported.
  // What a failing record leaves behind of earlier ones stays read.
  bool ReadCmap();
  CmapMaps mac, win, uni;

  // The name records; none without a table of at least 12 bytes.
  const NameTable& Names();

 private:
  bool ReadCmapRecords(ByteSpan cmap);

  PDMFStm source_;
  PDMFUseGXContext context_;
  FkSfntRead* reader_ = nullptr;
  Vector<FkSfntTable> tables_;
  uint32_t version_ = 0;
  bool long_offsets_ = false;
  uint16_t glyph_count_ = 0;
  bool error_ = false;
  bool cmap_read_ = false;
  bool cmap_ok_ = false;
  std::optional<NameTable> names_;
};

inline uint16_t ReadU16(ByteSpan bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}
inline uint32_t ReadU32(ByteSpan bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

}  // namespace zolf::merging
