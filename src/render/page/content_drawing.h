// Drawing one content, a page's or a stream's, with the options of a drawing.
#pragma once

#include <optional>

#include "document/progress.h"
#include "render/interpreter/content_params.h"
#include "render/page/draw_options.h"

namespace zolf {

// Where printing puts a page on its medium.
struct PagePlacement {
  int32_t media_width = 0, media_height = 0;
  vexel::Matrix matrix;  // for watermarks that are fixed to the medium
  std::optional<vexel::Rect> clip;
};

// A page that is being drawn in place of a reference XObject.
struct ReferenceLink {
  PDDoc doc;
  int32_t number;

  bool operator==(const ReferenceLink&) const = default;
};

struct DrawRequest {
  DrawOptions options;
  std::optional<vexel::Rect> update;  // in the port's user space
  Canceller cancel;
  PDOCContext layers = nullptr;  // null shows everything
  const PagePlacement* placement = nullptr;
  CosDict ext_gstate;  // applied before the page's contents
  ContentObserver* observer = nullptr;
  Vector<ReferenceLink> references;  // the outermost first
  // Every annotation in the page's order, not by the layers of their handlers.
  bool annots_in_page_order = false;
};

// For a page dictionary or a stream. Its problems go to the document's error log. `resources` serve
// if it has none.
ContentParams MakeContentParams(PDDoc doc, CosDict content, const DrawRequest& request,
                                CosDict resources = {});
// The same for a page, with its group and its clip as the options ask.
ContentParams MakePageParams(PDPage page, const DrawRequest& request);

// Erases `area` if the options say so, and runs the content. Returns false if it was cancelled.
// An operator's error is logged; an error that ends the run is raised with
// kPDDrawNoRetainedTree, and logged without it.
bool DrawContentToPort(ContentParams params, vexel::Port& port, const DrawOptions& options,
                       const vexel::Rect& area, bool matte_at_end = false);

// Adds the error to the document's log, unless one of its kind is there.
void PDDrawErrorFilter(PDDoc doc, KSErrorCode code, const char* detail);
bool PDDocHasDrawErrors(PDDoc doc, uint32_t kinds);

}  // namespace zolf
