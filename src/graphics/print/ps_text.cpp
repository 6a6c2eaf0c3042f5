// Text: glyphs shown through the document's downloaded fonts (Type 3 glyphs as Type 3 fonts of
// their procedures, or drawn in place where a procedure cannot stand in a font), and outlines
// where text is stroked or painted with a pattern.

#include <cmath>

#include "graphics/print/ps_emitter.h"

namespace zolf::vexel {
namespace {

// Procedures are written in a glyph space scaled so that, at the size the font is first shown,
// a point has about a hundred units: the numbers of paths keep their precision however small
// the source's glyph space is.
double ProcedureScaleFor(const Matrix& font_matrix) {
  const double size = std::sqrt(std::fabs(font_matrix.Determinant()));
  if (!(size > 0) || !std::isfinite(size)) return 1;
  return std::pow(10.0, std::clamp(std::round(std::log10(100 * size)), -4.0, 6.0));
}

}  // namespace

void PsEmitter::DrawText(const Leaf& leaf, const Paint& paint, const Matrix& to_sheet) {
  const Shape& shape = *leaf.shape;
  if (in_glyph_) {
    // A glyph that shows text of other fonts is drawn in place.
    needs_inline_data_ = true;
    return;
  }
  const bool invisible =
      leaf.layers && std::find(leaf.layers->items.begin(), leaf.layers->items.end(),
                               LayerList::kInvisible) != leaf.layers->items.end();
  if (invisible || shape.stroke() || !paint.As<ConstantPaint>()) {
    // Text that shows no glyphs of a font (invisible, stroked, or painted with a pattern) is
    // shown inside an empty clip as well, so that readers of the PostScript find it.
    *out_ << "q n W n\n";
    ShowGlyphs(shape, to_sheet, nullptr);
    *out_ << "Q\n";
    if (invisible) return;
  }
  const auto* constant = paint.As<ConstantPaint>();
  if (!constant) return FillWithPaint(leaf, paint, to_sheet);
  if (!SetColor(*constant)) return;
  if (shape.stroke()) {
    const Path contours = shape.Contours();
    if (contours.empty()) return;
    *out_ << "q ";
    out_->MatrixArray(to_sheet) << "cm\n";
    WriteStrokeStyle(*shape.stroke());
    WritePathRaw(contours, 4);
    *out_ << "S Q\n";
    return;
  }
  ShowGlyphs(shape, to_sheet, &paint);
}

void PsEmitter::ShowGlyphs(const Shape& shape, const Matrix& to_sheet, const Paint* type3_paint) {
  PsFonts& fonts = document_.fonts;
  for (const TextRun& run : shape.runs()) {
    if (!run.source || run.glyphs.empty()) continue;
    const Matrix font_matrix = run.matrix.Linear() * to_sheet.Linear();
    std::optional<HashMap<uint32_t, String>> procedures;
    if (run.source->HasProcedures()) {
      procedures = GlyphProcedures(run, to_sheet);
      if (!procedures) {
        if (type3_paint) DrawType3Text(*type3_paint, run, to_sheet);
        continue;
      }
    }
    if (std::fabs(font_matrix.Determinant()) < 1e-12) continue;
    const bool has_text = run.unicode_counts.size() == run.glyphs.size();
    size_t text_at = 0;
    int64_t current_font = -1;
    Bytes codes;
    Vector<Point> origins;
    codes.reserve(run.glyphs.size() * 2);
    origins.reserve(run.glyphs.size());
    const auto flush = [&] {
      if (codes.empty()) return;
      out_->HexString(codes) << "[";
      for (size_t i = 0; i < origins.size(); ++i) {
        const Point next = i + 1 < origins.size() ? origins[i + 1] : origins[i];
        out_->Point(next - origins[i], 2);
      }
      *out_ << "] xyshow\n";
      codes.clear();
      origins.clear();
    };
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
      const Glyph& glyph = run.glyphs[i];
      std::u16string_view text;
      if (has_text) {
        const size_t count = run.unicode_counts[i];
        if (text_at + count <= run.unicode.size()) {
          text = std::u16string_view(run.unicode.data() + text_at, count);
        }
        text_at += count;
      }
      PsFonts::Slot slot;
      if (procedures) {
        const auto found = procedures->find(glyph.id);
        slot =
            fonts.PlaceProcedure(*run.source, glyph.id, text,
                                 found == procedures->end() ? String() : std::move(found->second));
      } else {
        slot = fonts.Place(*run.source, glyph.id, text);
      }
      const Point origin = to_sheet.Apply({glyph.x, glyph.y});
      if (slot.font != current_font) {
        flush();
        current_font = slot.font;
        // A program's glyph space has y up; the source's outlines have it down.
        out_->MatrixArray(fonts.IsProgramSpace(slot.font) ? Matrix::Scale(1, -1) * font_matrix
                                                          : font_matrix);
        out_->NameLiteral(fonts.NameOf(slot.font)) << "Tf ";
        out_->Point(origin, 2) << "m ";
      }
      if (fonts.IsComposite(slot.font)) codes.push_back(static_cast<uint8_t>(slot.code >> 8));
      codes.push_back(static_cast<uint8_t>(slot.code));
      origins.push_back(origin);
    }
    flush();
  }
}

std::optional<HashMap<uint32_t, String>> PsEmitter::GlyphProcedures(const TextRun& run,
                                                                    const Matrix& to_sheet) {
  PsFonts& fonts = document_.fonts;
  const GlyphSource& source = *run.source;
  if (fonts.ProceduresRefused(source)) return std::nullopt;
  const double scale =
      fonts.ProcedureScale(source, ProcedureScaleFor(run.matrix.Linear() * to_sheet.Linear()));
  HashMap<uint32_t, String> written;
  for (const Glyph& glyph : run.glyphs) {
    if (fonts.Knows(source, glyph.id) || written.contains(glyph.id)) continue;
    const GlyphProcedure procedure = source.Procedure(glyph.id);
    PsWriter text;
    if (procedure.content) {
      PsEmitter nested(document_, &text);
      nested.in_procedure_ = true;
      nested.in_glyph_ = true;
      nested.SetMatrix(Matrix::Scale(scale, scale));
      nested.SetDefaultPaint(document_.text_color);
      if (procedure.is_stencil) nested.SetOverridePaint(document_.text_color);
      nested.Draw(procedure.content);
      if (nested.needs_inline_data_) {
        fonts.RefuseProcedures(source);
        return std::nullopt;
      }
    }
    written.emplace(glyph.id, std::move(text.text()));
  }
  return written;
}

void PsEmitter::DrawType3Text(const Paint& paint, const TextRun& run, const Matrix& to_sheet) {
  for (const Glyph& glyph : run.glyphs) {
    const GlyphProcedure procedure = run.source->Procedure(glyph.id);
    if (!procedure.content) continue;
    PsEmitter nested(document_, out_);
    nested.in_procedure_ = in_procedure_;
    nested.SetMatrix(run.GlyphMatrix(glyph) * to_sheet);
    nested.SetDefaultPaint(Ref<const Paint>(&paint));
    if (procedure.is_stencil) nested.SetOverridePaint(Ref<const Paint>(&paint));
    *out_ << "q\n";
    nested.Draw(procedure.content);
    needs_inline_data_ |= nested.needs_inline_data_;
    *out_ << "Q\n";
  }
}

}  // namespace zolf::vexel
