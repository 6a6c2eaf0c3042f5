/*
 * Runs a glyph procedure with a parser of its own into a recording, and returns the drawing with
 * its width, its box and whether it is a stencil. The entry point makes each reported problem
 * raise, so a run either completes or gives no glyph. The metrics and the summary are filled by
 * the run and are read only after it.
 */
#include "render/interpreter/type3_glyph.h"

#include "document/document.h"
#include "document/pages/page_errors.h"
#include "graphics/ports/recording_port.h"
#include "render/interpreter/parser.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

struct Type3Nesting {
  static constexpr Layer kLayer = Layer::kRender;

  int depth = 0;
};

// The bit of the document's error log for problems with a page as a whole.
constexpr uint32_t kPageErrorLogged = 0x04;

// For a stencil, the bounds of the drawing are cut to the box that the glyph declares: a drawing
// from 0 to 100 with a box from 0 to 60 gives 0 to 60. If the two do not meet, the declared box is
// ignored.
KSFloatRect GlyphBox(PDDoc doc, const vexel::Group& content, const GlyphMetrics& metrics) {
  vexel::Rect box = content.Bounds();
  if (box.IsNothing()) return {};
  if (metrics.kind == GlyphMetrics::Kind::kStencil) {
    const vexel::Rect common = box.Intersect(metrics.box);
    if (!common.IsNothing()) {
      box = common;
    } else if (doc->errors.ShouldReport(kPageErrorLogged)) {
      PDDocErrLogAdd(doc, kErrPageBadType3Font, "Invalid Type3 fonts has bad BBox");
    }
  }
  return {static_cast<float>(box.x0), static_cast<float>(box.y0), static_cast<float>(box.x1),
          static_cast<float>(box.y1)};
}

Type3GlyphRun RunGlyph(ContentParams params) {
  int& depth = ThreadSlot<Type3Nesting>().depth;
  Require(depth < limits::kNestedType3Fonts, kErrBadType3Font);
  // Goes back to the old depth when the scope is left, also by a raise, so a failed glyph does not
  // use up the limit for later ones.
  const ScopedValue nested(depth, depth + 1);

  RunContext context(std::move(params));
  vexel::RecordingPort port;
  IPParser parser(context, &port, IEGStateRec::WithInheritedColor());
  parser.Run();

  using Kind = GlyphMetrics::Kind;
  const GlyphMetrics& metrics = parser.glyph_metrics();
  // A procedure that declares no metrics passes only if it painted nothing.
  Require(metrics.kind != Kind::kNone || !context.summary.painted, kErrBadType3Font);
  const Ref<const vexel::Group> content = port.Finish();
  // A glyph of the coloured kind that set no colour is a stencil too.
  const bool is_stencil =
      metrics.kind == Kind::kStencil || (metrics.kind == Kind::kColored && !metrics.sets_color);
  return {{content, is_stencil},
          metrics.width,
          GlyphBox(context.params.doc, *content, metrics),
          context.summary.uses_transparency};
}

}  // namespace

std::optional<Type3GlyphRun> IEDrawType3Glyph(PDFont font, CosStream procedure, CosDict resources,
                                              bool no_resampling) {
  ContentParams params{.doc = font->doc, .content = procedure, .resources = resources};
  params.images.no_resampling = no_resampling;
  // Every problem of the procedure ends it.
  params.report_error = [](KSErrorCode code, const char*) { Raise(code); };
  params.operator_errors_end_run = true;
  std::optional<Type3GlyphRun> run;
  const KSErrorCode error = Try([&] { run = RunGlyph(std::move(params)); });
  // The result is assigned only after a whole run, so it is still empty for the errors that are
  // not raised again here.
  if (IsPassingError(error)) Raise(error);
  return run;
}

}  // namespace zolf
