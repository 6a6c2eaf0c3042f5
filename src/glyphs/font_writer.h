// Font programs written for embedding: subsets, whole faces and bare CFF tables. With the text
// layout, the only code that calls HarfBuzz.
#pragma once

#include <optional>
#include <span>

#include "glyphs/outline.h"
#include "runtime/bytes.h"

namespace zolf {

// The program to write from: a file and the index of the face in it.
struct FontSource {
  const char* path = nullptr;
  int32_t index = 0;
};

struct SubsetOptions {
  // GSUB, GPOS, GDEF, BASE, JSTF and MATH are kept (and the glyphs they reach); otherwise they are
  // dropped, so that only the listed glyphs and their components remain.
  bool keep_layout = false;
  // Characters whose cmap entries are kept, with the glyphs they map to.
  std::span<const uint32_t> unicodes;
  // The design coordinates that a variable face is pinned at, axis by axis; the default instance
  // for the axes not given.
  std::span<const float> design;
};

// The listed glyphs keep their ids and names; the others are empty. The (3, 0) and (1, 0) cmap
// subtables of the face are kept for the listed glyphs, and a variable face is pinned at the
// options' instance. Nullopt when the face cannot be read or subset.
std::optional<Bytes> WriteSubset(const FontSource& source, std::span<const GlyphID> glyphs,
                                 const SubsetOptions& options = {});

// The face alone, as an sfnt program, even when it comes from a collection.
std::optional<Bytes> WriteWholeSfnt(const FontSource& source);

// The face's 'CFF ' table; nullopt when it has none.
std::optional<Bytes> ReadCFFTable(const FontSource& source);
// The 'CFF ' table of an sfnt program in memory, such as a subset; nullopt when it has none.
std::optional<Bytes> ReadCFFTable(ByteSpan sfnt);

}  // namespace zolf
