/*
 * Measures what a page shows by recording its content in a RecordingPort and taking the bounds of
 * the recording, clipped to the crop box. PDPageGetBBox keeps its result in the page's geometry
 * and in the document's cache; PDPageGetVisibleBBox keeps one result, which holds only for the
 * layer state and annotation choice it was measured with. Annotation rectangles are joined on
 * afterwards, where asked for.
 */
#include "render/page/bounding_boxes.h"

#include "cos/objects/document_access.h"
#include "document/document.h"
#include "document/pages/page_errors.h"
#include "graphics/ports/recording_port.h"
#include "layers/visibility.h"
#include "render/interpreter/drawing.h"
#include "render/page/content_drawing.h"
#include "render/page/conversions.h"
#include "values/geometry/fixed_geometry.h"
#include "zolf/annot.h"

using namespace zolf;

namespace zolf {
namespace {

// What the page paints within its crop box; with `limit`, the measuring stops once that reaches
// beyond it.
vexel::Rect PaintedBounds(PDPage page, PDOCContext layers,
                          const vexel::Rect& limit = vexel::Rect::Everything()) {
  if (!page->dict) return vexel::Rect::Nothing();
  ContentParams params = MakeContentParams(page->doc, page->dict, {.layers = layers});
  // Otherwise the faults met while measuring would go through PDDrawErrorFilter into the
  // document's log.
  params.report_error = nullptr;
  vexel::RecordingPort port;
  DrawContent(params, port);
  const vexel::Rect crop = ToRect(page->geometry.crop_box);
  // Tells Bounds whether to go on. With a crop box 612 wide and a limit 300 wide, both from x = 0,
  // paint that reaches x = 400 ends the measuring, but paint wholly beyond x = 612 does not, as
  // none of it shows.
  const auto within = [&](const vexel::Rect& so_far) {
    const vexel::Rect shown = so_far.Intersect(crop);
    return shown.IsNothing() || limit.Contains(shown);
  };
  const vexel::Rect bounds = port.Finish()->Bounds(vexel::InsideGlyph::kNo, within).Intersect(crop);
  return bounds.IsNothing() ? vexel::Rect::Nothing() : bounds;
}

template <class Counts>
void IncludeAnnots(PDPage page, KSFixedRect& box, Counts counts) {
  int32_t count = 0;
  TryPageRead([&] { count = PDPageGetNumAnnots(page); });
  for (int32_t i = 0; i < count; ++i) {
    // Each annotation is read on its own, so that one that fails is passed over and the box keeps
    // what it has so far.
    TryPageRead([&] {
      const PDAnnot annot = PDPageGetAnnot(page, i);
      if (!counts(annot)) return;
      KSFixedRect rect;
      PDAnnotGetRect(annot, &rect);
      box = KSFixedRectUnion(box, rect);
    });
  }
  if (count > 0) KSFixedRectIntersect(box, box, page->geometry.crop_box);
}

bool IsHidden(PDAnnot annot) { return PDAnnotGetFlags(annot) & kPDAnnotHidden; }

vexel::Rect VisibleBounds(PDPage page, PDOCContext layers) {
  const KSBool was_measuring = PDOCContextTestFlags(layers, kOCContextMeasuresPage);
  PDOCContextSetFlags(layers, kOCContextMeasuresPage, true);
  // Puts back the earlier value, which may have been true, and does so even if the drawing raises
  // an error.
  const ScopeExit restore(
      [&] { PDOCContextSetFlags(layers, kOCContextMeasuresPage, was_measuring); });
  return PaintedBounds(page, layers);
}

}  // namespace

void PDPageGetBBoxWithAnnots(PDPage page, KSFixedRect* box, KSBool include_hidden) {
  PDPageGetBBox(page, box);
  IncludeAnnots(page, *box, [&](PDAnnot annot) { return include_hidden || !IsHidden(annot); });
}

std::optional<KSFixedRect> PDPageGetBBoxWithin(PDPage page, const vexel::Rect& limit) {
  const vexel::Rect painted = PaintedBounds(page, nullptr, limit);
  // A measuring that stopped early has only partial bounds, but they already reach past the limit,
  // so they are not handed out. A page that paints nothing counts as lying within it.
  if (!painted.IsNothing() && !limit.Contains(painted)) return std::nullopt;
  return ToFixedRect(painted);
}

}  // namespace zolf

void PDPageGetBBox(PDPage page, KSFixedRect* box) {
  Guard([&] {
    Require(box);
    std::optional<KSFixedRect>& known = Checked(page).geometry.content_bbox;
    // The document's cache is asked only while the document is unchanged, and then goes before the
    // page's own box. In a changed document a box that the page already holds still serves.
    if (!CosDocIsDirty(page->doc->cos) && PDDocGetCachedPageBBox(page->doc, page->number, box)) {
      known = *box;
    } else if (!known) {
      known = ToFixedRect(PaintedBounds(page, nullptr));
    }
    *box = *known;
    PDDocSetCachedPageBBox(page->doc, page->number, *box);
  });
}

void PDPageGetVisibleBBox(PDPage page, PDOCContext layers, KSBool include_annots,
                          KSFixedRect* box) {
  Guard([&] {
    Require(box);
    PageGeometry& geometry = Checked(page).geometry;
    if (!layers) layers = PDDocGetOCContext(page->doc);
    PageGeometry::VisibleBBox found = {geometry.crop_box, PDOCContextGetChangeCount(layers),
                                       PDOCContextGetSerial(layers), include_annots != 0};
    if (const auto& known = geometry.visible_bbox;
        known && known->layer_changes == found.layer_changes &&
        known->layer_state == found.layer_state &&
        known->includes_annots == found.includes_annots) {
      *box = known->box;
      return;
    }
    const vexel::Rect painted = VisibleBounds(page, layers);
    if (!painted.IsNothing()) found.box = ToFixedRect(painted);
    if (include_annots) {
      IncludeAnnots(page, found.box, [&](PDAnnot annot) {
        return !IsHidden(annot) && PDAnnotIsCurrentlyVisible(annot, layers);
      });
    }
    // When nothing is painted, the box still starts from the crop box. That result is not
    // remembered, so the next call measures again.
    geometry.visible_bbox = painted.IsNothing() ? std::nullopt : std::optional(found);
    *box = found.box;
  });
}
