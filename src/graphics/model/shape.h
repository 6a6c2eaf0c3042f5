// Shapes: the areas that leaves paint and groups clip to.
#pragma once

#include <optional>

#include "graphics/model/image.h"
#include "graphics/model/path.h"
#include "graphics/model/text.h"

namespace zolf::vexel {

enum class ShapeKind : uint8_t { kPath, kText, kImageArea, kEverything };

// How a rectangle lies to a shape.
enum class Overlap : uint8_t { kNone = 0, kInside = 1, kPartial = 2 };

class Shape final : public RefCounted {
 public:
  static Ref<const Shape> Fill(Path path, FillRule rule = FillRule::kNonZero);
  static Ref<const Shape> Stroke(Path path, StrokeStyle style);
  // Fills of one rule that lie clear of each other, as one path. The fills are kept too, so that a
  // raster can draw them one by one, just as it would have drawn them apart.
  static Ref<const Shape> JoinedFills(Vector<Ref<const Shape>> fills);
  static Ref<const Shape> Rectangle(const Rect& rect);
  // Filled glyphs; several runs make one text clip.
  static Ref<const Shape> Text(TextRun run);
  static Ref<const Shape> Text(Vector<TextRun> runs);
  // The line width is in the space of the shape, not in glyph space.
  static Ref<const Shape> StrokedText(TextRun run, StrokeStyle style);
  // The unit square as images fill it, for a leaf with an image paint. With a mask (kStencil or
  // kAlpha) only what the mask lets through is painted, by any paint: that is an image mask.
  static Ref<const Shape> ImageArea(Ref<const Image> mask = {});
  // All of the current clip, as the sh operator paints it.
  static Ref<const Shape> Everything();

  ShapeKind kind() const { return kind_; }
  const Path& path() const { return path_; }
  FillRule fill_rule() const { return fill_rule_; }
  const std::optional<StrokeStyle>& stroke() const { return stroke_; }
  const Vector<TextRun>& runs() const { return runs_; }
  const Ref<const Image>& mask() const { return mask_; }
  // The fills that make a joined shape; empty for any other.
  const Vector<Ref<const Shape>>& joined() const { return joined_; }

  // Bounds that hold the whole shape, perhaps with room to spare. Text fetches its glyphs.
  Rect Bounds(InsideGlyph inside_glyph = InsideGlyph::kNo) const;
  // The path or the glyph outlines, before any stroking.
  Path Contours() const;
  // A path that gives the same area when filled by fill_rule(): strokes and glyphs become
  // outlines (Type 3 glyphs have none). Curves of strokes stray by no more than `tolerance`.
  Path Outline(double tolerance = 0.05) const;
  // Hit tests, in the space of the shape. A rectangle that any edge crosses overlaps in part.
  bool Contains(Point point) const;
  Overlap Classify(const Rect& rect) const;

 private:
  explicit Shape(ShapeKind kind) : kind_(kind) {}

  ShapeKind kind_;
  FillRule fill_rule_ = FillRule::kNonZero;
  Path path_;
  std::optional<StrokeStyle> stroke_;
  Vector<TextRun> runs_;
  Ref<const Image> mask_;
  Vector<Ref<const Shape>> joined_;
};

}  // namespace zolf::vexel
