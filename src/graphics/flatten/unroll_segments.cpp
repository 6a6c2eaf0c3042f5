#include "graphics/flatten/unroll_segments.h"

#include <cmath>
#include <map>
#include <mutex>

#include "graphics/flatten/flattening_port.h"
#include "graphics/ports/recording_port.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

// Draws a leaf that an unrolling made through the whole pipeline: its paint mapped, and unrolled
// again where a segment does so.
void DrawThrough(Leaf leaf, const ColorPipeline& pipeline, Port& into, int depth) {
  if (leaf.paint) leaf.paint = pipeline.Apply(leaf.paint);
  if (!leaf.paint) return;
  if (depth < limits::kUnrolledNesting && pipeline.Unroll(leaf, into, depth + 1)) return;
  into.Draw(leaf);
}

// Content drawn for a leaf that uses it (a glyph's procedure, a pattern's cell): its leaves keep
// their own paints and take `paint` where they have none, or everywhere when `replace_all`; a
// pattern taken so keeps its place on the page through `paint_matrix`, from the pattern's space
// to the content's.
void DrawInherited(const Ref<const Group>& content, const Leaf& user, const Ref<const Paint>& paint,
                   bool replace_all, const ColorPipeline& pipeline, Port& into, int depth,
                   const Matrix& paint_matrix = {}) {
  GraphicIterator iterator(content);
  int open = 0;
  for (auto step = iterator.Next(); step != GraphicIterator::Step::kDone; step = iterator.Next()) {
    if (step == GraphicIterator::Step::kWaiting) break;
    if (step == GraphicIterator::Step::kBeginGroup) {
      if (into.BeginGroup(iterator.group().attributes())) {
        ++open;
      } else {
        iterator.SkipGroup();
      }
    } else if (step == GraphicIterator::Step::kEndGroup) {
      if (open > 0) into.EndGroup(), --open;
    } else if (step == GraphicIterator::Step::kLeaf) {
      Leaf leaf = iterator.leaf();
      if (replace_all || !leaf.paint) {
        leaf.paint = paint;
        leaf.paint_matrix = paint_matrix;
        leaf.rendering = user.rendering;
        if (replace_all) leaf.compositing = {};
      }
      if (!leaf.layers) leaf.layers = user.layers;
      DrawThrough(std::move(leaf), pipeline, into, depth);
    }
  }
  while (open-- > 0) into.EndGroup();
}

// A leaf that does not composite as it is drawn goes into a group that composites as it would.
bool BeginAsOneObject(const Leaf& leaf, Port& into) {
  if (leaf.compositing.IsOpaque()) return true;
  GroupAttributes whole;
  whole.transparency.emplace().compositing = leaf.compositing;
  return into.BeginGroup(whole);
}

// The area that a painted path covers, as a fill.
Ref<const Shape> Outline(const Leaf& leaf) {
  const Shape& shape = *leaf.shape;
  return shape.stroke() ? Shape::Fill(shape.Outline(), FillRule::kNonZero) : leaf.shape;
}

// The cells that meet the path, each under the path's outline; false, drawing nothing, where that
// would take more cells than the limit.
bool UnrollTiling(const Leaf& leaf, const TilingPaint& tiling, const ColorPipeline& pipeline,
                  Port& into, int depth) {
  if (!tiling.cell || tiling.bbox.IsNothing() || tiling.x_step == 0 || tiling.y_step == 0) {
    return false;
  }
  const std::optional<Matrix> to_pattern = leaf.paint_matrix.Inverse();
  if (!to_pattern) return false;
  const Rect area = to_pattern->MapRect(leaf.matrix.MapRect(leaf.shape->Bounds()));
  const Rect& cell = tiling.bbox;
  const double x_step = std::abs(tiling.x_step), y_step = std::abs(tiling.y_step);
  // The cells whose box meets the area.
  const double i0 = std::floor((area.x0 - cell.x1) / x_step),
               i1 = std::ceil((area.x1 - cell.x0) / x_step);
  const double j0 = std::floor((area.y0 - cell.y1) / y_step),
               j1 = std::ceil((area.y1 - cell.y0) / y_step);
  const double count = (i1 - i0 + 1) * (j1 - j0 + 1);
  if (!std::isfinite(count) || count < 1 || count > limits::kFlattenedPatternCells) return false;

  const int open = into.open_groups();
  const ScopeExit end([&] { into.EndGroupsDownTo(open); });
  if (!BeginAsOneObject(leaf, into)) return true;
  if (!into.BeginGroup(GroupAttributes::ForClip(Outline(leaf), leaf.matrix))) return true;
  const Ref<const Shape> box = Shape::Rectangle(cell);
  for (double j = j0; j <= j1; ++j) {
    for (double i = i0; i <= i1; ++i) {
      const Matrix placed = Matrix::Translation(i * x_step, j * y_step) * leaf.paint_matrix;
      GroupAttributes attributes = GroupAttributes::ForClip(box, placed);
      attributes.matrix = placed;
      if (!into.BeginGroup(attributes)) continue;
      DrawInherited(tiling.cell, leaf, tiling.color, tiling.color != nullptr, pipeline, into,
                    depth);
      into.EndGroup();
    }
  }
  return true;
}

// The shading under the path's outline, as the sh operator paints it inside a clip; its
// background stays, as it belongs to the pattern.
void DecodeShading(const Leaf& leaf, Port& into) {
  if (!into.BeginGroup(GroupAttributes::ForClip(Outline(leaf), leaf.matrix))) return;
  Leaf everywhere = leaf;
  everywhere.shape = Shape::Everything();
  everywhere.matrix = {};
  into.Draw(everywhere);
  into.EndGroup();
}

class PatternDecoderSegment final : public ColorSegment {
 public:
  PatternDecoderSegment(bool tiling, bool shading) : tiling_(tiling), shading_(shading) {}

  Ref<const Paint> Map(const Paint&) const override { return nullptr; }

  bool Unroll(const Leaf& leaf, const ColorPipeline& pipeline, Port& into,
              int depth) const override {
    if (!leaf.paint || !leaf.shape || leaf.shape->kind() != ShapeKind::kPath) return false;
    if (const auto* tiling = leaf.paint->As<TilingPaint>()) {
      return tiling_ && UnrollTiling(leaf, *tiling, pipeline, into, depth);
    }
    if (!shading_ || !leaf.paint->As<ShadingPaint>()) return false;
    DecodeShading(leaf, into);
    return true;
  }

 private:
  bool tiling_, shading_;
};

// Text of a Type 3 font filled with a colour or a pattern.
bool IsType3Text(const Leaf& leaf) {
  const Shape* shape = leaf.shape.get();
  if (!shape || shape->kind() != ShapeKind::kText || shape->stroke() || !leaf.paint ||
      leaf.paint->As<ImagePaint>() || shape->runs().empty()) {
    return false;
  }
  return std::all_of(shape->runs().begin(), shape->runs().end(),
                     [](const TextRun& run) { return run.source && run.source->HasProcedures(); });
}

// Whether a procedure draws only what a target takes as it is: no transparency, overprint,
// pattern or text of its own.
bool DrawsPlainly(const Ref<const Group>& content) {
  GraphicIterator iterator(content);
  for (auto step = iterator.Next(); step != GraphicIterator::Step::kDone; step = iterator.Next()) {
    if (step == GraphicIterator::Step::kWaiting) return false;
    if (step == GraphicIterator::Step::kBeginGroup) {
      if (NeedsFlattening(iterator.group().attributes())) return false;
    } else if (step == GraphicIterator::Step::kLeaf) {
      const Leaf& leaf = iterator.leaf();
      if (!leaf.shape || leaf.shape->kind() == ShapeKind::kText || NeedsFlattening(leaf, false) ||
          (leaf.paint && !leaf.paint->As<ConstantPaint>())) {
        return false;
      }
    }
  }
  return true;
}

// Text of stencil glyphs in one colour, whose procedures draw plainly.
bool IsPlainStencilText(const Leaf& text) {
  if (!text.paint->As<ConstantPaint>()) return false;
  for (const TextRun& run : text.shape->runs()) {
    for (const Glyph& glyph : run.glyphs) {
      const GlyphProcedure procedure = run.source->Procedure(glyph.id);
      if (procedure.content && (!procedure.is_stencil || !DrawsPlainly(procedure.content))) {
        return false;
      }
    }
  }
  return true;
}

class Type3FontUnrollSegment final : public ColorSegment {
 public:
  explicit Type3FontUnrollSegment(bool keeps_stencil_text)
      : keeps_stencil_text_(keeps_stencil_text) {}

  Ref<const Paint> Map(const Paint&) const override { return nullptr; }

  // The glyphs meet their backdrop as one object, as they do when drawn.
  bool Unroll(const Leaf& text, const ColorPipeline& pipeline, Port& into,
              int depth) const override {
    if (!IsType3Text(text) || (keeps_stencil_text_ && IsPlainStencilText(text))) return false;
    const int open = into.open_groups();
    const ScopeExit end([&] { into.EndGroupsDownTo(open); });
    if (!BeginAsOneObject(text, into)) return true;
    for (const TextRun& run : text.shape->runs()) {
      for (const Glyph& glyph : run.glyphs) {
        const GlyphProcedure procedure = run.source->Procedure(glyph.id);
        if (!procedure.content) continue;
        GroupAttributes placed;
        placed.matrix = run.GlyphMatrix(glyph) * text.matrix;
        const std::optional<Matrix> to_glyph = placed.matrix.Inverse();
        if (!to_glyph || !into.BeginGroup(placed)) continue;  // a glyph squashed flat shows nothing
        DrawInherited(procedure.content, text, text.paint, procedure.is_stencil, pipeline, into,
                      depth, text.paint_matrix * *to_glyph);
        into.EndGroup();
      }
    }
    return true;
  }

 private:
  const bool keeps_stencil_text_;
};

class PatternCollectorSegment final : public ColorSegment {
 public:
  Ref<const Paint> Map(const Paint&) const override { return nullptr; }

  bool Unroll(const Leaf& leaf, const ColorPipeline& pipeline, Port& into,
              int depth) const override {
    const auto* tiling = leaf.paint ? leaf.paint->As<TilingPaint>() : nullptr;
    if (!tiling || !tiling->cell) return false;
    TilingPaint collected = *tiling;
    collected.cell = Cell(tiling->cell, pipeline, depth);
    if (collected.cell == tiling->cell) return false;
    Leaf drawn = leaf;
    drawn.paint = Paint::Make(std::move(collected));
    into.Draw(drawn);
    return true;
  }

 private:
  // The cell drawn through the pipeline; the cell itself when nothing in it changes, so that
  // ports keep finding the pattern they already drew.
  Ref<const Group> Cell(const Ref<const Group>& cell, const ColorPipeline& pipeline,
                        int depth) const {
    {
      const std::lock_guard lock(lock_);
      if (const auto found = cells_.find(cell.get()); found != cells_.end()) {
        return found->second.collected;
      }
    }
    RecordingPort recorder(cell->attributes());
    bool changed = false;
    GraphicIterator iterator(cell);
    int open = 0;
    for (auto step = iterator.Next(); step != GraphicIterator::Step::kDone;
         step = iterator.Next()) {
      if (step == GraphicIterator::Step::kWaiting) break;
      if (step == GraphicIterator::Step::kBeginGroup) {
        if (recorder.BeginGroup(iterator.group().attributes())) {
          ++open;
        } else {
          iterator.SkipGroup();
        }
      } else if (step == GraphicIterator::Step::kEndGroup) {
        if (open > 0) recorder.EndGroup(), --open;
      } else if (step == GraphicIterator::Step::kLeaf) {
        const Leaf& leaf = iterator.leaf();
        // A leaf without a paint takes the uncoloured pattern's, which is mapped on its own.
        Leaf mapped = leaf;
        if (leaf.paint) mapped.paint = pipeline.Apply(leaf.paint);
        if (mapped.paint != leaf.paint) changed = true;
        if (mapped.paint && depth < limits::kUnrolledNesting &&
            pipeline.Unroll(mapped, recorder, depth + 1)) {
          changed = true;
        } else {
          recorder.Draw(mapped);
        }
      }
    }
    Ref<const Group> collected = changed ? recorder.Finish() : cell;
    const std::lock_guard lock(lock_);
    cells_.emplace(cell.get(), Entry{cell, collected});
    return collected;
  }

  struct Entry {
    Ref<const Group> source;  // keeps the key's address from being reused
    Ref<const Group> collected;
  };
  // A pipeline may serve the ports of several tiles at once.
  mutable std::mutex lock_;
  mutable std::map<const Group*, Entry> cells_;
};

}  // namespace

Ref<const ColorSegment> CreatePatternDecoderSegment(bool decode_tiling, bool decode_shading) {
  return MakeRef<PatternDecoderSegment>(decode_tiling, decode_shading);
}

Ref<const ColorSegment> CreatePatternCollectorSegment() {
  return MakeRef<PatternCollectorSegment>();
}

Ref<const ColorSegment> CreateType3FontUnrollSegment() {
  return CreateType3FontUnrollSegment(false);
}
Ref<const ColorSegment> CreateType3FontUnrollSegment(bool keeps_stencil_text) {
  return MakeRef<Type3FontUnrollSegment>(keeps_stencil_text);
}

}  // namespace zolf::vexel
