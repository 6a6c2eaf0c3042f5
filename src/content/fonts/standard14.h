// The standard 14 fonts as element fonts know them: their names and aliases, and the metrics and
// widths built into the library for a font dictionary that has no descriptor of its own.
#pragma once

#include <cstdint>

#include "runtime/containers.h"
#include "zolf/cos.h"

namespace zolf {

// One width-table entry: a glyph-name hash and its width, or hash 0 and the next code.
struct Standard14Pair {
  int16_t key;
  int16_t value;
};

// The named form's entry adds the glyph name itself.
struct Standard14NamedEntry {
  uint16_t hash;
  uint16_t width;
  const char* name;  // null for a jump
};

struct Standard14Metrics {
  const char* name;
  int16_t ascent;
  int16_t cap_height;
  int16_t descent;
  int16_t reserved;
  uint32_t flags;
  int16_t bbox[4];  // llx, lly, urx, ury
  int16_t italic_angle;
  int16_t stem_v;
  int16_t avg_width;
  int16_t leading;
  int16_t max_width;
  int16_t missing_width;
  int16_t stem_h;
  int16_t x_height;
  uint16_t named;  // 1: the table is of Standard14NamedEntry
  int16_t first_code;
  int16_t width_count;
  std::span<const Standard14Pair> pairs;
  std::span<const Standard14NamedEntry> entries;

  bool IsFixedPitch() const { return (flags & 1) != 0; }
};

// The glyph-name key of the width tables.
uint16_t Standard14Hash(std::string_view glyph_name);

bool IsStandard14Name(KSAtom name);
// The canonical name of the name's list, or KSAtomNull; without `aliases` only canonical names.
KSAtom Standard14CanonicalName(KSAtom name, bool aliases = true);
// In the thread's selected set: the one with the standard encoding's gaps above code 160 when
// the library was started with kZolfInitAlternateMetrics, else the one without.
const Standard14Metrics* FindStandard14Metrics(KSAtom name);
// The widths of codes 0 to 255 for a font of this name with this /Encoding (or null). Raises
// kErrBadParameter for a name outside the standard 14.
void Standard14Widths(KSAtom name, CosObj encoding, uint16_t widths[256]);

}  // namespace zolf
