// Runs of positioned glyphs, and the fonts behind them as far as drawing needs to know them.
#pragma once

#include <cstdint>

#include "graphics/model/geometry.h"
#include "graphics/model/group.h"
#include "graphics/model/path.h"
#include "runtime/memory.h"

namespace zolf {
class GXFontDict;
}

namespace zolf::vexel {

// A Type 3 glyph, in glyph space.
struct GlyphProcedure {
  Ref<const Group> content;  // null draws nothing
  // Begun with d1: the content is only a shape, which the text's paint fills. Otherwise the
  // content keeps its own paints, and leaves that have none take the text's.
  bool is_stencil = false;
};

// The glyphs of one font, in a glyph space of the source's choosing. Bitmaps are cached under the
// source's identity, so keep one source for each font for as long as the font is used; what it
// answers for a glyph must never change. Ports call it on their own thread.
class GlyphSource : public RefCounted {
 public:
  // No other source of this process ever has the same number.
  uint64_t identity() const { return identity_; }

  // Appends the outline, which is filled by the nonzero rule; nothing for a missing glyph.
  virtual void AppendOutline(uint32_t glyph, Path& path) const = 0;
  // True for Type 3 fonts, which are asked for procedures in place of outlines.
  virtual bool HasProcedures() const { return false; }
  virtual GlyphProcedure Procedure(uint32_t glyph) const;
  // The font behind the glyphs, for ports that download fonts; null when there is none.
  virtual const GXFontDict* font() const { return nullptr; }

 protected:
  GlyphSource();

 private:
  const uint64_t identity_;
};

struct Glyph {
  uint32_t id = 0;
  float x = 0, y = 0;  // the origin, in the space of the shape
};

struct TextRun {
  Ref<const GlyphSource> source;
  // Glyph space to the space of the shape. Its translation is ignored: each glyph has an origin.
  Matrix matrix;
  Vector<Glyph> glyphs;
  bool vertical = false;
  // Optional, for ports that write text: the run in UTF-16, and how many units each glyph has.
  Vector<char16_t> unicode;
  Vector<uint16_t> unicode_counts;

  // Glyph space to the space of the shape, for one glyph.
  Matrix GlyphMatrix(const Glyph& glyph) const {
    return {matrix.a, matrix.b, matrix.c, matrix.d, glyph.x, glyph.y};
  }
};

}  // namespace zolf::vexel
