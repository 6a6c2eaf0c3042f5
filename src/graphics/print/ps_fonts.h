// The fonts of a PostScript document: each glyph source becomes fonts of up to 256 glyphs that
// are downloaded once, with the outlines of the glyphs that the document shows and names that
// give their text back.
#pragma once

#include "graphics/model/text.h"
#include "graphics/print/ps_writer.h"
#include "runtime/containers.h"

namespace zolf::vexel {

class PsFonts {
 public:
  struct Slot {
    uint32_t font = 0;  // index into the fonts
    uint8_t code = 0;
  };

  // The slot of a glyph, given a place in a font that is downloaded before the page's content
  // (WritePending) when it is new. `unicode` is the text of the glyph, if known.
  Slot Place(const GlyphSource& source, uint32_t glyph, std::u16string_view unicode);
  // The name under which content finds font `index`.
  const String& NameOf(uint32_t index) const { return fonts_[index].name; }
  // Defines the fonts that gained glyphs since the last call, in global VM.
  void WritePending(PsWriter& out);
  Vector<String> Names() const;

 private:
  struct FontChunk {
    String name;
    Ref<const GlyphSource> source;
    Vector<uint32_t> glyphs;
    Vector<String> glyph_names;
    HashMap<String, uint8_t> used_names;
    bool defined = false;
  };
  struct SourceFonts {
    HashMap<uint32_t, Slot> slots;
    int32_t open_chunk = -1;  // a chunk not yet defined, which takes new glyphs
    uint32_t serial = 0;
  };

  String GlyphNameFor(FontChunk& chunk, const GlyphSource& source, uint32_t glyph,
                      std::u16string_view unicode);
  void WriteChunk(PsWriter& out, FontChunk& chunk);

  Vector<FontChunk> fonts_;
  HashMap<uint64_t, SourceFonts> sources_;
  Vector<uint32_t> pending_;
  uint32_t next_source_number_ = 0;
  HashMap<uint64_t, uint32_t> source_numbers_;
};

}  // namespace zolf::vexel
