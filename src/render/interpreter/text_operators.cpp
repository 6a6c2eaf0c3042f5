// Text objects, the text state, text positioning, and the metrics of Type 3 glyphs (ISO 32000-1,
// 9.3, 9.4 and 9.6.5).

#include "render/interpreter/parser.h"
#include "runtime/atoms.h"

namespace zolf {

void IPParser::RunTextOperator(Op op) {
  constexpr float kPercent = 100;
  TextState& text = state_.text;
  switch (op) {
    case Op::kBeginText:
      text.in_text_object = true;
      text_clip_.clear();
      markers_.BeginText(state_);
      return text.SetMatrix({});
    case Op::kEndText:
      return EndText();
    case Op::kCharSpacing:
      text.char_spacing = operands_.PopFloat();
      return;
    case Op::kWordSpacing:
      text.word_spacing = operands_.PopFloat();
      return;
    case Op::kHorizontalScale:
      text.horizontal_scale = operands_.PopFloat() / kPercent;
      return;
    case Op::kLeading:
      text.leading = operands_.PopFloat();
      return;
    case Op::kRise:
      text.rise = operands_.PopFloat();
      return;
    case Op::kFont:
      return SetFont();
    case Op::kRenderMode:
      return SetRenderMode();
    case Op::kMoveTextSetLeading:
      text.leading = -static_cast<float>(operands_.Top().Number());
      [[fallthrough]];
    case Op::kMoveText:
      return text.MoveLine(operands_.PopPoint());
    case Op::kNextLine:
      return text.MoveLine({0, -text.leading});
    case Op::kTextMatrix:
      return text.SetMatrix(operands_.PopMatrix());
    case Op::kShowArray:
      return ShowArray();
    case Op::kGlyphWidth:
      return SetGlyphMetrics(GlyphMetrics::Kind::kColored);
    case Op::kGlyphWidthAndBox:
      return SetGlyphMetrics(GlyphMetrics::Kind::kStencil);
    default:
      return ShowString(op);
  }
}

void IPParser::EndText() {
  if (!std::exchange(state_.text.in_text_object, false)) return;
  output_.Flush();
  if (text_clip_.empty()) return;
  Vector<vexel::TextRun> runs = std::exchange(text_clip_, {});
  if (Clips(state_.text.render_mode) && !state_.clipped_out) {
    Clip(vexel::Shape::Text(std::move(runs)));
  }
}

void IPParser::SetFont() {
  state_.text.font_size = operands_.PopFloat();
  const std::string_view name = operands_.PopName();
  const CosValue dict = LookupResource(atoms::Font, name);
  // A font that is missing, or whose dictionary is no font, is drawn with the stand-in, so that
  // its text still shows.
  ContentFont* const font = dict.IsDict() ? context_.UsableFont(dict) : nullptr;
  state_.text.font = font ? font : &context_.Font(CosValue());
  state_.text.font_resource = font ? std::optional(String(name)) : std::nullopt;
  if (!font && missing_fonts_->emplace(name).second) {
    // The text is drawn in the stand-in all the same, so a report that raises (as it does where
    // a drawing has no error procedure) fails nothing; only what ends the whole run goes on.
    const KSErrorCode raised = Try([&] { Report(kErrFontReplaced, name); });
    if (raised && context_.IsFatal(raised)) Raise(raised);
  }
}

void IPParser::SetRenderMode() {
  const int32_t value = operands_.PopInteger();
  Require(value >= 0 && value <= static_cast<int>(RenderMode::kClip), kErrValueOutOfRange);
  auto mode = static_cast<RenderMode>(value);
  // All text must show, and none clip, when colours are to tell where each glyph is.
  if (params_.mode == DrawMode::kRecoloredText) {
    mode = mode == RenderMode::kStrokeClip ? RenderMode::kFillStroke : WithoutClip(mode);
    if (mode == RenderMode::kInvisible) mode = RenderMode::kFill;
  }
  state_.text.render_mode = mode;
}

void IPParser::SetGlyphMetrics(GlyphMetrics::Kind kind) {
  glyph_.kind = kind;
  if (kind == GlyphMetrics::Kind::kStencil) {
    const vexel::Point upper_right = operands_.PopPoint();
    glyph_.box = vexel::Rect::Between(operands_.PopPoint(), upper_right);
  }
  glyph_.width = static_cast<float>(operands_.PopPoint().x);
}

}  // namespace zolf
