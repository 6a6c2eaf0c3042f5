// The record behind a PDWord. What varies in size lies in the WordStore of its page.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/containers.h"
#include "words/geometry.h"
#include "zolf/word.h"

// A style, and the record of a word from which it applies.
struct _t_PDStyle {
  PDWordFinder finder;
  uint32_t style;  // in the finder's table
  uint32_t first_record;
};

namespace zolf::words {

inline constexpr size_t kMaxWordRecords = 254;

struct CharRecord {
  uint16_t type;
  uint8_t byte;
  uint8_t encoding_flags;
  uint16_t offset;     // of its glyph
  uint8_t code_bytes;  // of its glyph, on the glyph's first record; else 0
  float position;      // of its glyph's origin: x, or y in vertical text
  float advance;       // on a character's first record; else 0
};

// The area of the records from `first_record` up to the next shape's.
struct Shape {
  Quad quad;
  uint32_t first_record;
};

struct OffsetRange {
  uint16_t first, last;
};

}  // namespace zolf::words

struct _t_PDWord {
  bool Has(uint16_t attribute) const { return (attributes & attribute) != 0; }
  bool Has2(uint16_t attribute) const { return (attributes2 & attribute) != 0; }
  bool Has3(uint16_t attribute) const { return (attributes3 & attribute) != 0; }
  bool IsVertical() const { return Has(kPDWordVertical); }
  bool IsReversed() const { return Has2(kPDWordReversed); }

  size_t QuadCount() const {
    return shapes.size() + (Has(kPDWordRotated) && !shapes.empty() ? 0 : 1);
  }
  zolf::words::Quad NthQuad(size_t n) const;
  // The quad of record `index` (below records.size()), as PDWordGetCharQuad gives it; false for a
  // record that continues its glyph's code.
  bool CharQuad(size_t index, zolf::words::Quad& quad) const;
  // The lowest and the highest offset of its codes.
  zolf::words::OffsetRange OffsetSpan() const;
  // The offsets of its codes, glyph by glyph where they are irregular.
  void ForEachOffsetRange(zolf::FunctionRef<void(zolf::words::OffsetRange)> visit) const;
  // The bytes of the records whose type has no bit of the mask, which may be kPDCharIgnorable.
  zolf::String Text(uint32_t skipped_types = 0) const;

  // Of a rotated word, the bounds of all `shapes`. Else its first area, and `shapes` are the rest.
  zolf::words::Box box;
  std::span<const zolf::words::CharRecord> records;
  std::span<const zolf::words::Shape> shapes;
  std::span<_t_PDStyle> style_changes;
  // Of the glyphs that were dropped from it, and of the copies that were printed over it.
  std::span<const zolf::words::OffsetRange> dropped_offsets;
  uint32_t first_style = 0;
  uint32_t sequence = 0;  // its place in its list, in content order
  uint32_t layer_node = 0;
  KSAtom structure_type = KSAtomNull;
  KSAtom annot_subtype = KSAtomNull;
  uint16_t attributes = 0, attributes2 = 0, attributes3 = 0;
  uint16_t offset = 0;
  int8_t char_delta = 0;
};

namespace zolf {

struct PDWordStructInfo {
  KSAtom structure_type;
  uint32_t is_actual_text;
};

// Function-table entries.
uint16_t PDWordGetAttr2(PDWord word);
void PDWordSetAttr(PDWord word, uint16_t attributes);
void PDWordGetCharEncBytes(PDWord word, uint8_t* flags, int16_t count);
void PDWordGetStructInfo(PDWord word, int32_t index, PDWordStructInfo* info);

}  // namespace zolf
