#include "words/runs/run_builder.h"

#include "runtime/atoms.h"

namespace zolf::words {
namespace {

Point BoundedPoint(vexel::Point p) { return {Bounded(p.x), Bounded(p.y)}; }

// What rounding left of a zero in a matrix is a zero.
float Snapped(double value) { return std::abs(value) < 0.5 / kKSFixedOne ? 0 : Bounded(value); }

// Whether a colour in the space is a plain gray, RGB or CMYK one, told by its number of values: a
// device space (which the operator names, so that none is captured), or a calibrated or ICC space
// of one. A tint of a separation, a Lab colour or an index into a table is none of them.
bool IsPlainColorSpace(CosValue space) {
  if (!space) return true;
  const CosArray array = space.AsArray();
  const CosValue family = array ? array[0] : space;
  return family.IsName(atoms::DeviceGray) || family.IsName(atoms::DeviceRGB) ||
         family.IsName(atoms::DeviceCMYK) || family.IsName(atoms::CalGray) ||
         family.IsName(atoms::CalRGB) || family.IsName(atoms::ICCBased);
}

// A finder that keeps no styles keeps no colours either: they stay gray 0, as does a colour that
// is not plain.
Style StyleOf(const ShownString& text, bool keeps_color, std::optional<KSFixed> font_size) {
  const vexel::Matrix& matrix = text.matrix;
  Style style{
      .font_size = font_size.value_or(KSDoubleToFixed(vexel::Point{matrix.c, matrix.d}.Length())),
      .font = text.font->index};
  const size_t count = text.color.size();
  if (!keeps_color || (count != 1 && count != 3 && count != 4)) return style;
  if (!IsPlainColorSpace(text.color_space)) return style;
  style.color_space = count == 1 ? kPDDeviceGray : count == 3 ? kPDDeviceRGB : kPDDeviceCMYK;
  std::ranges::transform(text.color, style.color.begin(), KSDoubleToFixed);
  return style;
}

}  // namespace

void RunBuilder::Orient(const vexel::Matrix& matrix, bool vertical_mode, float ascent,
                        float descent, Run& run) {
  const Point x_axis{Snapped(matrix.a), Snapped(matrix.b)};
  const Point y_axis{Snapped(matrix.c), Snapped(matrix.d)};
  const Point forward = vertical_mode ? Point{} - y_axis : x_axis;
  const Point up = vertical_mode ? x_axis : y_axis;
  const float length = forward.Length();
  run.along = length > 0 ? Point{forward.x / length, forward.y / length} : Point{1, 0};
  run.ascent = up * ascent;
  run.descent = up * descent;
  run.start = BoundedPoint({matrix.e, matrix.f});
  if (vertical_mode) run.flags |= kVerticalMode;
  if (forward.x != 0 && forward.y != 0) {
    run.flags |= kAngled;
  } else if (forward.Dot(up) != 0) {
    run.flags |= kSheared;
  }
  run.Measure();
}

void RunBuilder::FromShownString(const ShownString& text, bool spacing_is_width, RunDraft& draft,
                                 std::optional<KSFixed> font_size) {
  FontMapping& font = MappingOf(text.font);
  const FontWidths& widths = *text.widths;
  const bool vertical = widths.is_vertical();
  Run& run = draft.run = {};
  if (font.is_known_by_names()) run.flags = kKnownByNames;
  if (font.has_to_unicode()) run.flags |= kHasToUnicode;
  if (text.font->IsType0()) run.flags |= kType0Font;
  run.font = text.font->index;
  // Vertical text is centred on its pen (ISO 32000-1, 9.7.4.3).
  Orient(text.matrix, vertical, vertical ? 0.5f : font.ascent(), vertical ? -0.5f : font.descent(),
         run);

  // The page's distance along the run for one unit of text space.
  const double scale = vertical ? -vexel::Point{text.matrix.c, text.matrix.d}.Length()
                                : vexel::Point{text.matrix.a, text.matrix.b}.Length();
  const double spacing_scale = text.font_size == 0 ? 0 : scale / text.font_size;
  const float word_spacing = Bounded(text.word_spacing * spacing_scale);
  run.char_spacing = Bounded(text.char_spacing * spacing_scale);

  draft.glyphs.clear();
  double distance = 0;
  uint32_t offset = text.offset, codes = 0;
  for (ByteSpan rest = text.codes; !rest.empty(); ++codes) {
    const ByteSpan code = rest;
    const PDFontChar character = widths.Next(rest);
    const float width = Bounded(widths.Advance(character) * scale);
    for (const Glyph& mapped :
         font.GlyphsOf(text.font, character, code.first(code.size() - rest.size()))) {
      Glyph& glyph = draft.glyphs.emplace_back(mapped);
      glyph.offset = offset;
      glyph.code = character.code;
      glyph.origin = run.start + run.along * static_cast<float>(distance);
      glyph.advance = std::abs(width) + (spacing_is_width ? run.char_spacing : 0);
    }
    if (character.IsWordSpace() && word_spacing != 0) run.flags |= kWordSpaced;
    distance += width + run.char_spacing + (character.IsWordSpace() ? word_spacing : 0);
    offset += character.length;
  }
  // A spacing as wide as this stands for a column gap, and is no part of the text. Versions 1 and
  // 2 keep all of a positive one, and a run of no advance as narrow as it is.
  const bool is_gap = !is_early_ && run.char_spacing > 3 * run.height();
  if (run.char_spacing < 0 || is_gap) distance -= run.char_spacing;
  if (distance == 0 && !is_early_) distance = run.height() / 8;
  run.end = run.start + run.along * static_cast<float>(distance);
  run.average_advance = static_cast<float>(std::abs(distance) / codes);
  // Those versions also keep the sign of the step along x: a run written to the left steps back.
  if (is_early_ && run.along.y == 0 && run.end.x < run.start.x) {
    run.average_advance = -run.average_advance;
  }
  run.end_offset = offset;
  run.style = IndexOf(StyleOf(text, !rules_.config().noStyles, font_size));
}

void RunBuilder::FromText(std::u16string_view text, uint32_t first_offset, RunDraft& draft) const {
  draft.run = {};
  draft.run.flags = kNoGeometry;
  draft.glyphs.clear();
  uint32_t offset = first_offset;
  while (!text.empty()) {
    const std::u16string_view character = TakeUnits(text);
    const uint32_t type = rules_.TypeOf(character);
    const auto size = static_cast<uint8_t>(character.size() * sizeof(char16_t));
    uint8_t code_bytes = size;
    for (const char16_t unit : rules_.Decompose(character)) {
      draft.glyphs.push_back({.unit = unit,
                              .code_bytes = std::exchange(code_bytes, 0),
                              .type = type,
                              .offset = offset});
    }
    offset += size;
  }
  draft.run.end_offset = offset;
}

void RunBuilder::ReplaceText(std::u16string_view text, RunDraft& draft) const {
  Run& run = draft.run;
  const uint32_t offset = draft.glyphs.front().offset;
  RunDraft replacement;
  FromText(text, 0, replacement);
  draft.glyphs.swap(replacement.glyphs);
  run.flags |= kActualText;
  auto code_bytes = static_cast<uint8_t>(std::min<uint32_t>(run.end_offset - offset, UINT8_MAX));
  for (Glyph& glyph : draft.glyphs) {
    glyph.code_bytes = std::exchange(code_bytes, 0);
    glyph.offset = offset;
    glyph.origin = run.start;
    glyph.advance = (run.end - run.start).Length();
  }
}

uint32_t RunBuilder::IndexOf(const Style& style) {
  if (!styles_.empty() && (rules_.config().noStyles || styles_[last_style_] == style)) {
    return last_style_;
  }
  auto known = style_indexes_.find(style);
  if (known == style_indexes_.end()) {
    styles_.push_back(style);
    known = style_indexes_.emplace(style, static_cast<uint32_t>(styles_.size() - 1)).first;
  }
  return last_style_ = known->second;
}

FontMapping& RunBuilder::MappingOf(PDFont font) {
  const CosObj key = font->dict;
  if (!last_font_ || last_font_->first != key) {
    auto known = fonts_.find(key);
    if (known == fonts_.end()) {
      known = fonts_.emplace(key, std::make_unique<FontMapping>(font, rules_, output_, is_early_))
                  .first;
    }
    last_font_ = &*known;
  }
  return *last_font_->second;
}

}  // namespace zolf::words
