// The graphics state (ISO 32000-1, 8.4): a plain value, which q copies.
#pragma once

#include <cstdint>
#include <optional>

#include "graphics/model/graphic.h"
#include "render/interpreter/color.h"
#include "render/resources/resources.h"

namespace zolf {

struct ContentFont;

// What filling and stroking each have for themselves.
struct PaintState {
  ContentColor color;
  bool is_pattern_space = false;
  Ref<const PatternResource> pattern;
  vexel::Matrix pattern_matrix;
  // The colour is that of the text or pattern for which this content is a glyph or a cell.
  bool is_inherited = false;
  Ref<const vexel::Paint> paint;  // made on first use
  float alpha = 1;
  bool overprint = false;

  // Text capture reads no colour space, and keeps these in its place.
  CosValue captured_space;
  uint8_t captured_components = 1;
};

enum class RenderMode : uint8_t {
  kFill,
  kStroke,
  kFillStroke,
  kInvisible,
  kFillClip,
  kStrokeClip,
  kFillStrokeClip,
  kClip,
};

constexpr bool Clips(RenderMode mode) { return mode >= RenderMode::kFillClip; }
constexpr RenderMode WithoutClip(RenderMode mode) {
  return static_cast<RenderMode>(static_cast<int>(mode) % static_cast<int>(RenderMode::kFillClip));
}

// ISO 32000-1, 9.3 and 9.4.2.
struct TextState {
  void SetMatrix(const vexel::Matrix& matrix) { line_matrix = matrix, pen = {matrix.e, matrix.f}; }
  void MoveLine(vexel::Point by) {
    SetMatrix(vexel::Matrix::Translation(by.x, by.y) * line_matrix);
  }
  // Text space at font size 1, with its origin at the pen, to user space.
  vexel::Matrix RenderMatrix() const;
  // What a distance along the direction of writing, in unscaled text space, is in user space.
  vexel::Point Displacement(double distance, bool vertical) const {
    return line_matrix.ApplyLinear(vertical ? vexel::Point{0, distance}
                                            : vexel::Point{distance * horizontal_scale, 0});
  }

  ContentFont* font = nullptr;
  // The name under which the resources hold the font; none for a font that they lack.
  std::optional<String> font_resource;
  float font_size = 0;
  float char_spacing = 0;
  float word_spacing = 0;
  float horizontal_scale = 1;
  float leading = 0;
  float rise = 0;
  RenderMode render_mode = RenderMode::kFill;
  bool knockout = true;

  bool in_text_object = false;
  vexel::Matrix line_matrix;
  vexel::Point pen;  // in user space
};

struct IEGStateRec {
  // The state at the start of a page.
  static IEGStateRec Initial(const vexel::Matrix& ctm);
  // The state at the start of a Type 3 glyph or an uncoloured pattern cell.
  static IEGStateRec WithInheritedColor();

  // All entries but the font and the soft mask, which need more than a copy. Up to the knockout, it
  // leaves out TK and the entries that come after it in the state's order (TR, TR2, UCR, UCR2).
  enum class Entries : uint8_t { kAll, kUpToKnockout };
  void Apply(const EGState& entries, Entries which = Entries::kAll);
  // As a transparency group's content starts (ISO 32000-1, 11.6.6).
  void ResetTransparency();
  // The soft mask does not count.
  bool IsTransparent() const {
    return fill.alpha < 1 || stroke.alpha < 1 ||
           compositing.blend_mode != vexel::BlendMode::kNormal;
  }
  vexel::Compositing CompositingOf(const PaintState& side) const;

  vexel::Matrix ctm;
  PaintState fill, stroke;
  vexel::StrokeStyle line;
  TextState text;
  // The alpha and the overprint flag of these two are each side's.
  vexel::Compositing compositing;
  vexel::ColorRendering rendering;
  float flatness = 1;
  float smoothness = -1;     // negative: the device's
  bool clipped_out = false;  // the port said that nothing inside the clip can show
};

}  // namespace zolf
