// Type 1 programs rewritten as CFF, for embedding: the outlines, names and built-in encoding
// that the program gives, with its font-wide values.
#pragma once

#include <optional>
#include <span>

#include "glyphs/face.h"
#include "runtime/bytes.h"

namespace zolf {

// Every glyph keeps its index and name; with `kept` given, the others are empty. Nullopt for a
// face that is no Type 1 program or that the writer refuses.
std::optional<Bytes> WriteType1AsCFF(const Face& face, std::span<const GlyphID> kept = {});

}  // namespace zolf
