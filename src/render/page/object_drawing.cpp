/*
 * Draws a content stream through a port in one of two ways. PDDrawCosObjCore runs a GXMachine over
 * the object's area, with erasing, colour replacement and an end at the first error;
 * PDDrawCosObjGxWithOC makes a single DrawContent call. Both set the port's raster options before
 * drawing and flush it on the way out.
 */
#include "render/page/object_drawing.h"

#include "document/document.h"
#include "render/interpreter/drawing.h"
#include "render/page/color_replacement.h"
#include "render/page/conversions.h"
#include "render/page/port_tools.h"

namespace zolf {
namespace {

// Raises for null content and for content whose document is not found.
PDDoc DocumentOf(CosDict content) {
  const PDDoc doc = content ? FindDocument(content) : nullptr;
  Require(doc);
  return doc;
}

// Without a readable BBox the area is unbounded, and so are the erasing and the ignored clip that
// use it.
vexel::Rect AreaOf(CosDict content) {
  double box[4];
  if (!content.FindArray(atoms::BBox).ReadNumbers(box)) return vexel::Rect::Everything();
  return vexel::Rect::Between({box[0], box[1]}, {box[2], box[3]});
}

}  // namespace

void PDDrawCosObjCore(CosDict content, vexel::Port& port, const DrawRequest& request) {
  const DrawOptions& options = request.options;
  const vexel::Rect area = AreaOf(content);
  ContentParams params = MakeContentParams(DocumentOf(content), content, request);
  // The drawing has no error procedure, so the first problem of the content ends it, and the
  // machine raises kErrPageHasErrors for it.
  params.report_error = [](KSErrorCode code, const char*) { Raise(code); };
  if (options.Has(kPDDrawIgnorePageClip)) params.ignored_page_clip = area;
  // Declared before the machine because the parameters keep a pointer to it while drawing.
  UserColors user_colors(ColorReplacementPreference(), area);
  if (ColorReplacementPreference().on) params.color_replacer = &user_colors;

  SetRasterDrawingOptions(port, options);
  // Runs also when the content raises, so that what was drawn until then is flushed.
  const ScopeExit flush([&] { FlushIfRaster(port); });
  if (options.Has(kPDDrawErase)) EraseWithPageBackground(port, area);
  GXMachine(std::move(params), Ref(&port),
            {.area = area,
             .raise_if_busy = options.Has(kPDDrawRaiseIfBusy),
             .progressive_images = options.Has(kPDDrawProgressiveImages)})
      .Draw();
}

void PDDrawCosObjGxWithOC(CosObj content, CosObj resources, VexelPort port, const KSFloatRect*,
                          const KSFloatRect*, KSBool, PDPageDrawFlags flags, PDOCContext layers) {
  // Keeps a reference to the port until the flush is done.
  const Ref<vexel::Port> target = HoldPort(port);
  const DrawRequest request{.options = DrawOptions::FromFlags(flags), .layers = layers};
  ContentParams params = MakeContentParams(DocumentOf(content), content, request, resources);
  params.report_error = nullptr;
  params.markers.marked_content = true;

  SetRasterDrawingOptions(*target, request.options);
  const ScopeExit flush([&] { FlushIfRaster(*target); });
  DrawContent(params, *target);
}

}  // namespace zolf
