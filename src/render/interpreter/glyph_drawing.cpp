// Painting positioned glyphs as the text rendering mode says (ISO 32000-1, 9.3.6).

#include "render/interpreter/parser.h"

namespace zolf {
namespace {

using vexel::Shape;
using vexel::TextRun;

// Gives `visit` each glyph as a run of its own.
template <class Visit>
void ForEachGlyph(const TextRun& run, Visit visit) {
  auto text = run.unicode.begin();
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    TextRun single{run.source, run.matrix, {run.glyphs[i]}, run.vertical};
    if (i < run.unicode_counts.size()) {
      single.unicode_counts = {run.unicode_counts[i]};
      single.unicode.assign(text, text + run.unicode_counts[i]);
      text += run.unicode_counts[i];
    }
    visit(std::move(single));
  }
}

constexpr size_t kUnicodeUnitsPerGlyph = 4;

bool IsFlat(const vexel::Matrix& m) { return (m.a == 0 && m.c == 0) || (m.b == 0 && m.d == 0); }

// A Type 3 font has no glyph at all for a code without a procedure, where any other font has its
// .notdef glyph.
bool HasGlyphs(const TextRun& run) {
  return !run.source->HasProcedures() ||
         std::ranges::any_of(run.glyphs,
                             [](const vexel::Glyph& glyph) { return glyph.id != kNotdefGlyph; });
}

}  // namespace

std::optional<PDDrawTextColorer::Color> DrawingGlyphColorer::ColorOfRun(uint32_t index) {
  // Seven bits to a component leave room for rounding on the way to the pixels.
  constexpr int kBits = 7;
  const auto component = [index](int n) { return static_cast<uint8_t>(index >> (n * kBits) << 1); };
  return Color{component(0), component(1), component(2)};
}

void DrawingGlyphColorer::GetTextColor(uint32_t /*n*/, uint8_t& red, uint8_t& green, uint8_t& blue,
                                       TextColorUse& use) {
  const std::optional<Color> color = ColorOfRun(glyphs_++);
  use = color ? TextColorUse::kColor : TextColorUse::kLeaveOut;
  if (color) red = color->red, green = color->green, blue = color->blue;
}

void DrawingGlyphColorer::BeginContent(CosObj content) {
  if (depth_++ == 0) OnBegin(CosValue(content).AsDict());
}

void DrawingGlyphColorer::EndContent(CosObj /*content*/) {
  if (--depth_ == 0) OnEnd();
}

void DrawingGlyphColorer::CancelContent(CosObj /*content*/) {
  if (--depth_ == 0) OnCancel();
}

void IPParser::DrawGlyphs() {
  if (run_.glyphs.empty()) return;
  // A run holds its text in room for four UTF-16 units a glyph: one that needs more carries none.
  if (run_.unicode.size() > kUnicodeUnitsPerGlyph * run_.glyphs.size()) {
    run_.unicode.clear();
    run_.unicode_counts.clear();
  }
  // Every character that the content shows has its number, whether or not it is drawn.
  const uint32_t first_character = shown_characters_;
  if (params_.mode == DrawMode::kRecoloredText) {
    shown_characters_ += static_cast<uint32_t>(run_.glyphs.size());
  }
  const TextState& text = state_.text;
  const GXBoundFont& binding = *text.font->binding;
  run_.source = run_system_source_ ? run_system_source_ : binding.glyph_source();
  run_.matrix = binding.glyph_matrix() * text.RenderMatrix().Linear();
  run_.vertical = text.font->widths->is_vertical();
  // A string without glyphs leaves the clip as it is.
  if (Clips(text.render_mode) && HasGlyphs(run_)) text_clip_.push_back(run_);
  if (!Shows() || params_.mode == DrawMode::kNoText || IsFlat(run_.matrix)) return;

  RenderMode mode = WithoutClip(text.render_mode);
  if (mode != RenderMode::kInvisible && run_.source->HasProcedures()) mode = RenderMode::kFill;
  context_.summary.uses_transparency |= text.font->font->has_transparent_glyphs;
  if (params_.mode == DrawMode::kRecoloredText) {
    uint32_t n = first_character;
    ForEachGlyph(run_, [&](TextRun glyph) { DrawRecoloredRun(std::move(glyph), mode, n++); });
  } else if (mode == RenderMode::kFillStroke || (!text.knockout && state_.IsTransparent())) {
    ForEachGlyph(run_, [&](TextRun glyph) { DrawRun(std::move(glyph), mode); });
  } else {
    DrawRun(run_, mode);
  }
}

void IPParser::DrawRun(TextRun run, RenderMode mode) {
  const auto leaf_for = [&](PaintState& side, Ref<const Shape> shape) {
    vexel::Leaf leaf = PaintedLeaf(std::move(shape), side);
    if (state_.text.font->font->Has(kFontFauxed)) leaf.flags |= vexel::Leaf::kFauxFont;
    return leaf;
  };
  if (mode == RenderMode::kFillStroke) {
    vexel::Leaf fill = leaf_for(state_.fill, Shape::Text(run));
    return output_.DrawFillAndStroke(
        std::move(fill), leaf_for(state_.stroke, Shape::StrokedText(std::move(run), state_.line)),
        colors_.get());
  }

  vexel::Leaf leaf = mode == RenderMode::kStroke
                         ? leaf_for(state_.stroke, Shape::StrokedText(std::move(run), state_.line))
                         : leaf_for(state_.fill, Shape::Text(std::move(run)));
  if (mode == RenderMode::kInvisible) {
    leaf.layers = MakeRef<vexel::LayerList>(Vector<uint16_t>{vexel::LayerList::kInvisible});
  }
  if (state_.text.knockout && state_.IsTransparent() && !leaf.compositing.IsOpaque()) {
    output_.QueueKnockoutText(std::move(leaf));
  } else {
    output_.Draw(leaf);
  }
}

void IPParser::DrawRecoloredRun(TextRun run, RenderMode mode, uint32_t n) {
  uint8_t red = 0, green = 0, blue = 0;
  TextColorUse use = TextColorUse::kColor;
  // Only where the content draws matters to a measuring run.
  if (!measures_) colorer().GetTextColor(n, red, green, blue, use);
  if (use == TextColorUse::kLeaveOut) return;
  if (use == TextColorUse::kOwnColor) return DrawRun(std::move(run), mode);
  constexpr float kFull = 255;
  // Every pixel of the character carries the colour, also where a Type 3 glyph sets its own.
  vexel::Leaf leaf{.matrix = state_.ctm, .flags = vexel::Leaf::kStencilGlyphs};
  leaf.paint = vexel::Paint::Rgb(red / kFull, green / kFull, blue / kFull);
  if (mode != RenderMode::kStroke) {
    leaf.shape = Shape::Text(run);
    output_.Draw(leaf);
  }
  if (mode != RenderMode::kFill) {
    leaf.shape = Shape::StrokedText(std::move(run), state_.line);
    output_.Draw(leaf);
  }
}

}  // namespace zolf
