// The fonts of a PostScript document: each glyph source becomes fonts of up to 256 glyphs that
// are downloaded once, with the outlines of the glyphs that the document shows and names that
// give their text back; from LanguageLevel 3, a CID-keyed font becomes one composite font over
// a CIDFont of its program, whose glyphs' text a table of the CIDFont gives back.
#pragma once

#include "graphics/model/text.h"
#include "graphics/print/ps_type42.h"
#include "graphics/print/ps_writer.h"
#include "runtime/containers.h"

namespace zolf::vexel {

class PsFonts {
 public:
  struct Slot {
    uint32_t font = 0;  // index into the fonts
    uint16_t code = 0;  // one byte, or two in a composite font
  };

  // The slot of a glyph, given a place in a font that is downloaded before the page's content
  // (WritePending) when it is new. `unicode` is the text of the glyph, if known.
  Slot Place(const GlyphSource& source, uint32_t glyph, std::u16string_view unicode);
  // Type 3 glyphs go out as Type 3 fonts whose glyphs run the procedures that the emitter wrote
  // for them, in the source's glyph space scaled by the source's procedure scale.
  bool Knows(const GlyphSource& source, uint32_t glyph) const;
  Slot PlaceProcedure(const GlyphSource& source, uint32_t glyph, std::u16string_view unicode,
                      String procedure);
  // The scale of a source's procedures, fixed by the first caller's `proposed`.
  double ProcedureScale(const GlyphSource& source, double proposed);
  // A source some of whose procedures cannot be written into a font is drawn in place.
  void RefuseProcedures(const GlyphSource& source) { sources_[source.identity()].refused = true; }
  bool ProceduresRefused(const GlyphSource& source) const {
    const auto found = sources_.find(source.identity());
    return found != sources_.end() && found->second.refused;
  }
  // Whether font `index` is a composite one, over a CIDFont, shown by codes of two bytes.
  bool IsComposite(uint32_t index) const { return fonts_[index].composite; }
  // The name under which content finds font `index`.
  const String& NameOf(uint32_t index) const { return fonts_[index].name; }
  // Defines the fonts that gained glyphs since the last call, in global VM, and the printer's
  // fonts that the page uses, in local VM (a page's restore forgets them).
  void WritePending(PsWriter& out);
  // A new page: printer fonts are defined again where they are used.
  void BeginPage() { named_this_page_.clear(); }
  // The resources downloaded so far, each as DSC names it ("font ZF0_0", "CMap ...").
  Vector<String> Resources() const;
  // Whether TrueType programs go out as Type 42 fonts, and CID-keyed ones as CIDFontType 2
  // (from LanguageLevel 3); else they are fonts of outlines.
  void AllowType42(bool allow, bool cid_allow = false) {
    allow_type42_ = allow;
    allow_cid_type2_ = cid_allow;
  }
  // Whether fonts go out at all; if not, fonts are the printer's, found by their names.
  void SetDownload(bool download) { download_ = download; }
  // A source whose fonts are the printer's, found by `name` (the program's own name when empty),
  // whatever SetDownload says.
  void LeaveToPrinter(const GlyphSource& source, std::string_view name = {}) {
    to_printer_.insert_or_assign(source.identity(), String(name));
  }
  // From LanguageLevel 3, CFF programs go out as they are, as FontType 2 fonts.
  void SetLevel(int level) { level_ = level; }
  // Whether the document may carry binary data.
  void SetBinary(bool binary) { binary_ = binary; }
  // A downloaded program's or a printer font's glyph space has y up; an outline font's is the
  // source's.
  bool IsProgramSpace(uint32_t index) const {
    return fonts_[index].program >= 0 || fonts_[index].by_name;
  }

 private:
  struct FontChunk {
    String name;
    Ref<const GlyphSource> source;
    Vector<uint32_t> glyphs;
    Vector<String> glyph_names;
    HashMap<String, uint8_t> used_names;
    int32_t program = -1;  // the Type 42 program of the chunk, if it is one
    bool by_name = false;  // the printer's font of `printer_name`
    String printer_name;
    bool defined = false;
    // A chunk of Type 3 glyphs: each one's procedure, until the chunk is written.
    bool procedures = false;
    double scale = 1;
    Vector<String> glyph_procedures;
    // A composite font over the CIDFont of its program, and the text of the glyphs that it
    // gained since it was last written, by their codes.
    bool composite = false;
    Vector<std::pair<uint16_t, U16String>> new_text;
    HashMap<uint16_t, bool> text_codes;
  };
  struct Program {
    String sfnts;  // until it is written
    vexel::Rect bbox;
    bool written = false;
    bool type1 = false;  // the program as it is, known under `internal_name` when it has run
    String internal_name;
    bool cff = false;  // a CFF program (in `sfnts` until written) whose font has that name
    // A CID-keyed program, downloaded as a CIDFont: CFF (a FontSet of a CIDFont of that name)
    // with the CID of each glyph, or TrueType (sfnts), whose CIDs are its glyphs.
    bool cid = false;
    Vector<uint16_t> cids;
    uint32_t glyph_count = 0;
  };
  struct SourceFonts {
    HashMap<uint32_t, Slot> slots;
    int32_t open_chunk = -1;  // a chunk not yet defined, which takes new glyphs
    int32_t composite = -1;   // the one composite font of a CID-keyed program
    uint32_t serial = 0;
    int32_t program = -2;  // -2: not yet looked at; -1: outlines
    double scale = 0;      // of Type 3 procedures; 0 until the first is placed
    bool refused = false;  // Type 3 glyphs drawn in place
  };

  String GlyphNameFor(FontChunk& chunk, const GlyphSource& source, uint32_t glyph,
                      std::u16string_view unicode);
  void WriteChunk(PsWriter& out, FontChunk& chunk);
  void WriteType42Chunk(PsWriter& out, FontChunk& chunk);
  void WriteNamedChunk(PsWriter& out, FontChunk& chunk);
  void WriteType1Chunk(PsWriter& out, FontChunk& chunk);
  void WriteCffChunk(PsWriter& out, FontChunk& chunk);
  void WriteFontSet(PsWriter& out, const Program& program);
  void WriteProcedureChunk(PsWriter& out, FontChunk& chunk);
  void WriteCompositeChunk(PsWriter& out, FontChunk& chunk);
  void WriteCidFont(PsWriter& out, Program& program, const String& name, const char* key);
  void WriteNewText(PsWriter& out, FontChunk& chunk);
  void WriteEncoding(PsWriter& out, const FontChunk& chunk);
  void DefineRenamedChunk(PsWriter& out, FontChunk& chunk, const char* key);
  void WriteRenamedCharStrings(PsWriter& out, const FontChunk& chunk);
  Slot Add(const GlyphSource& source, uint32_t glyph, std::u16string_view unicode);
  Slot AddComposite(SourceFonts& fonts, uint32_t glyph, std::u16string_view unicode);
  int32_t ProgramOf(const GlyphSource& source);

  Vector<FontChunk> fonts_;
  Vector<Program> programs_;
  bool allow_type42_ = true;
  bool allow_cid_type2_ = false;
  bool download_ = true;
  int level_ = 3;
  bool binary_ = false;
  bool cmap_written_ = false;
  HashMap<uint64_t, SourceFonts> sources_;
  Vector<uint32_t> pending_;
  HashMap<uint32_t, bool> named_this_page_;
  HashMap<uint64_t, String> to_printer_;  // by source, the printer font's name or empty
  uint32_t next_source_number_ = 0;
  HashMap<uint64_t, uint32_t> source_numbers_;
};

}  // namespace zolf::vexel
