/*
 * Connects a PDF font to the graphics library and keeps account of the characters it could not
 * draw. The glyph source hands over outlines or Type 3 procedures, while the matrix that places
 * them in text space is worked out once, on construction. Codes without a glyph are collected as
 * characters are looked up, and their positions are found only when a report is made, by reading
 * the string a second time. The report therefore has to get the same text that was just looked up.
 */
#include "fonts/server/bound_font.h"

#include "cos/objects/object_services.h"
#include "cos/objects/views.h"
#include "document/document.h"
#include "fonts/problems.h"
#include "glyphs/type3_font.h"
#include "graphics/model/group.h"
#include "runtime/error.h"
#include "runtime/warnings.h"

namespace zolf {
namespace {

class FontGlyphSource final : public vexel::GlyphSource {
 public:
  explicit FontGlyphSource(Ref<GXFontDict> font) : font_(std::move(font)) {}

  void AppendOutline(uint32_t glyph, vexel::Path& path) const override {
    font_->Outline(glyph).Walk([&](OutlineVerb verb, std::span<const KSFloatPoint> points) {
      // Points are fetched only when a verb uses them, so a close reads nothing from the span.
      const auto at = [&](size_t i) { return vexel::Point{points[i].x, points[i].y}; };
      if (verb == OutlineVerb::kMove) path.MoveTo(at(0));
      if (verb == OutlineVerb::kLine) path.LineTo(at(0));
      if (verb == OutlineVerb::kCurve) path.CurveTo(at(0), at(1), at(2));
      if (verb == OutlineVerb::kClose) path.Close();
    });
  }

  bool HasProcedures() const override { return font_->AsType3() != nullptr; }

  // Gives an empty procedure for a font that is not Type 3 and for an id without a glyph. The cast
  // below is unchecked: a Type 3 glyph's graphic must be a vexel::Group.
  vexel::GlyphProcedure Procedure(uint32_t id) const override {
    const Type3Glyph* glyph = HasProcedures() ? font_->AsType3()->glyph(id) : nullptr;
    if (!glyph) return {};
    const auto* content = static_cast<const vexel::Group*>(glyph->graphic.get());
    return {Ref<const vexel::Group>(content), glyph->is_mask};
  }

  const GXFontDict* font() const override { return font_.get(); }

 private:
  Ref<GXFontDict> font_;
};

// A Type 3 font brings its own matrix and gets no slant. For others, d = -1 turns y over and the
// slant shears x by y: with slant -0.2, the point (0, -700) at the top of a glyph lands at (140,
// 700), leaning right. In vertical writing the slant sits in b instead and shifts y by x.
vexel::Matrix GlyphMatrixOf(PDFont font, const FontChoice& choice) {
  if (const GXType3Font* type3 = choice.font->AsType3()) {
    const KSFloatMatrix& m = type3->matrix();
    return {m.a, m.b, m.c, m.d, m.h, m.v};
  }
  if (font->writing_mode != 0) return {1, choice.slant, 0, -1, 0, 0};
  return {1, 0, choice.slant, -1, 0, 0};
}

Vector<KSFontWarningCodePosition> FindPositions(const FontWidths& widths, ByteSpan text,
                                                uint32_t code) {
  Vector<KSFontWarningCodePosition> positions;
  ByteSpan rest = text;
  for (uint32_t index = 0; !rest.empty(); ++index) {
    // Taken before Next shortens `rest`, so it is the offset of the character's first byte. In a
    // string of two-byte codes the third character has index 2 and position 4.
    const auto position = static_cast<uint32_t>(text.size() - rest.size());
    const PDFontChar character = widths.Next(rest);
    if (character.code == code) positions.push_back({character.cid, index, position});
  }
  return positions;
}

}  // namespace

Ref<const vexel::GlyphSource> NewGlyphSource(Ref<GXFontDict> font) {
  return MakeRef<FontGlyphSource>(std::move(font));
}

// The parameter `choice` is moved from first, so the later initializers read the member choice_.
// That member must stay declared before instance_ and glyph_matrix_.
GXBoundFont::GXBoundFont(PDFont pd_font, FontChoice choice, Ref<GXEncoding> encoding,
                         Ref<const vexel::GlyphSource> glyph_source)
    : pd_font_(pd_font),
      choice_(std::move(choice)),
      instance_(choice_.font, std::move(encoding)),
      glyph_source_(std::move(glyph_source)),
      glyph_matrix_(GlyphMatrixOf(pd_font, choice_)) {
  // Once set, this code replaces the CID of every character in Glyph, so the whole text is drawn
  // with one glyph.
  if (pd_font->Has(kFontBuiltInSubstitute)) substitute_code_ = pd_font->substitute_code;
}

void GXBoundFont::NoteMissingGlyph(PDFontChar character) {
  // Subsets often leave out the space, and CID 0 asks for the missing glyph on purpose.
  if (character.IsWordSpace() || character.cid == 0) return;
  if (Has(kBindComposite)) PDFontReportNamedProblem(pd_font_, kErrNoSubstituteFont);
  // A Type 3 font lacking a glyph procedure is no font that could not be found or extracted.
  if (choice_.font->AsType3()) return;
  // The set filters repeats and the vector keeps the order: a code missed three times is listed
  // once, at its first miss. Without an interested handler nothing is collected.
  if (KSExternalWarningIsWanted(kKSWarningFont) && missing_codes_.insert(character.code).second) {
    missing_order_.push_back(character.code);
  }
}

void GXBoundFont::ReportMissingGlyphs(ByteSpan text) {
  const Ref<FontWidths> widths = PDFontGetFontWidths(pd_font_);
  const CosDict dict = pd_font_->dict;
  // A direct dictionary has no object number, so the report carries a default id.
  const FileObjNumAndGen id =
      dict.IsIndirect() ? CosObjGetIDAndGeneration(dict) : FileObjNumAndGen();
  const KSErrorCode problem = Has(kBindEmbedded) ? kErrCannotExtractNamedFont : kErrFontNotFound;
  // A handler that raises stops the reports, not the drawing of the text; the codes are kept for
  // the next report.
  const KSErrorCode raised = Try([&] {
    for (uint32_t code : missing_order_) {
      const auto positions = FindPositions(*widths, text, code);
      // The details point into the local `positions`, which is gone after this round of the loop;
      // a handler has to copy what it wants to keep.
      KSFontWarningDetails details{0, pd_font_, code, static_cast<uint32_t>(positions.size()),
                                   positions.data()};
      KSExternalWarningReport(kKSWarningFont, problem, pd_font_->doc->cos, id.number, id.generation,
                              &details);
    }
  });
  // The list is cleared only after all codes went through. If the handler raises on the second of
  // three, all three stay pending, the first included.
  if (raised == kNoError) DiscardWarnings();
}

}  // namespace zolf
