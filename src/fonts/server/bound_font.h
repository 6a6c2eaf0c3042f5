// A PDF font bound to a font that can draw it. To show a string:
//
//   Ref<FontWidths> widths = PDFontGetFontWidths(font);
//   Ref<GXBoundFont> bound = PDFontGetBinding(font);
//   run.source = bound->glyph_source();
//   run.matrix = bound->glyph_matrix() * text_space_matrix;
//   for (ByteSpan rest = text; !rest.empty();) {
//     const PDFontChar character = widths->Next(rest);
//     run.glyphs.push_back({bound->Glyph(character), x, y});
//     ...
//   }
//   bound->ReportWarnings(text);
#pragma once

#include <span>

#include <cstdint>
#include <memory>
#include <optional>

#include "fonts/font.h"
#include "fonts/widths.h"
#include "glyphs/font_instance.h"
#include "graphics/model/text.h"

namespace zolf {

struct CJKComponentList;

enum BindingFlag : uint32_t {
  kBindHasEncoding = 0x001,
  kBindEmbedded = 0x002,
  kBindSynthesized = 0x004,
  kBindComposite = 0x008,
  kBindIdentityByName = 0x020,  // An Identity CID font served by a font found by name.
  kBindLocalComposite = 0x040,
  kBindTaggedCopy = 0x080,
  kBindEmbeddedCMap = 0x200,
  kBindFallback = 0x400,
  kBindSymbolSubstitute = 0x800,  // ZapfDingbats served by a font of another name.
};

// What the search for a font came to.
struct FontChoice {
  Ref<GXFontDict> font;
  uint32_t flags = 0;
  String name_used;  // Empty when it is the name that was asked for.
  uint8_t requested_style = 0;
  uint8_t applied_style = 0;
  float slant = 0;                       // Of a synthesized italic; negative leans to the right.
  Vector<float> design;                  // Of a multiple-master instance.
  CosStream program;                     // Of an embedded font.
  const GXFontDict* embedded = nullptr;  // Made from `program`; the document's cache holds it.
  // Of a CJK composite: what it is made of.
  std::shared_ptr<const CJKComponentList> components;
};

// For the thread that opened the document. Do not use it after its PDF font is gone.
class GXBoundFont : public RefCounted {
 public:
  GXBoundFont(PDFont pd_font, FontChoice choice, Ref<GXEncoding> encoding,
              Ref<const vexel::GlyphSource> glyph_source);

  // The glyph that draws the character: a table read. Encodings, CMaps, the CIDToGIDMap and the
  // bullet of a missing font are all taken care of, so codes need no translation beforehand.
  GlyphID Glyph(PDFontChar character) {
    const GlyphID glyph = instance_.GetGlyphID(substitute_code_.value_or(character.cid));
    if (glyph == kNotdefGlyph) NoteMissingGlyph(character);
    return glyph;
  }

  // Gives the outlines, or the glyph procedures of a Type 3 font, to any thread.
  const Ref<const vexel::GlyphSource>& glyph_source() const { return glyph_source_; }
  // From the source's glyph space to text space at font size 1. It holds the turn from y down to
  // y up, a synthesized slant and a Type 3 font's matrix.
  const vexel::Matrix& glyph_matrix() const { return glyph_matrix_; }

  // Tells the external warning handlers, if any listen, which characters of the text that has just
  // gone through Glyph had none.
  void ReportWarnings(ByteSpan text) {
    if (!missing_codes_.empty()) ReportMissingGlyphs(text);
  }

  // The characters noted as having no glyph and not reported yet, in the order they were missed.
  std::span<const uint32_t> pending_warnings() const { return missing_order_; }

  // Forgets the characters noted as having no glyph and not reported yet.
  void DiscardWarnings() {
    missing_codes_.clear();
    missing_order_.clear();
  }

  const Ref<GXFontDict>& font() const { return instance_.font(); }
  const Ref<GXEncoding>& encoding() const { return instance_.encoding(); }
  const FontChoice& choice() const { return choice_; }
  bool Has(uint32_t flag) const { return (choice_.flags & flag) != 0; }

 private:
  void NoteMissingGlyph(PDFontChar character);
  void ReportMissingGlyphs(ByteSpan text);

  PDFont pd_font_;
  FontChoice choice_;
  GXFontInstance instance_;
  std::optional<uint16_t> substitute_code_;
  Ref<const vexel::GlyphSource> glyph_source_;
  vexel::Matrix glyph_matrix_;
  // The codes that had no glyph, once each, in the order in which they were missed.
  Set<uint32_t> missing_codes_;
  Vector<uint32_t> missing_order_;
};

// Lets the graphics library draw the glyphs of a font.
Ref<const vexel::GlyphSource> NewGlyphSource(Ref<GXFontDict> font);

// Realizes the font. A font that cannot be found never fails: the problem is logged, and another
// stands in. Keep a copy of the reference for as long as the binding is used.
const Ref<GXBoundFont>& PDFontGetBinding(PDFont font);

// What an external warning handler gets about a character that has no glyph.
struct KSFontWarningCodePosition {
  uint32_t value;     // The code's CID.
  uint32_t index;     // Among the characters of the string.
  uint32_t position;  // Among its bytes.
};
struct KSFontWarningDetails {
  uint64_t reserved;
  PDFont font;
  uint32_t code;
  uint32_t position_count;
  const KSFontWarningCodePosition* positions;
};

}  // namespace zolf
