// Which of a page's annotations a drawing shows, and in what order (ISO 32000-1, 12.5).
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "render/page/draw_options.h"
#include "runtime/hook.h"

namespace zolf {

// The annotations of the virtual watermarks that apply to a page, for print or for the screen, and
// whether a document has any: they live above the drawing code, which these reach them through.
inline Hook<Vector<CosDict>(PDPage, bool)> virtual_watermarks_hook;
inline Hook<bool(PDDoc)> has_virtual_watermarks_hook;
// Whether an annotation is a comment on a 3D view that its 3D annotation does not show now.
inline Hook<bool(CosDict)> hidden_3d_comment_hook;
// Whether a 3D or RichMedia annotation has its 3D view made already.
inline Hook<bool(CosDict)> has_3d_view_hook;
// Whether printing shows a 3D or RichMedia annotation's live view in place of its appearance.
inline Hook<bool(CosDict)> prints_3d_live_view_hook;

// Whether the drawing has anything to do with the page's annotations.
bool NeedsAnnotPass(PDPage page, const DrawOptions& options);
// The valid ones but for replies, by their handlers' layers and otherwise in the page's order;
// the virtual watermarks that apply go in with the first layer.
Vector<CosDict> PDPageCollectAnnotsToDraw(PDPage page, bool printing = false);
// Every annotation of the page, replies too, in the page's order.
Vector<CosDict> PDPageListAllAnnots(PDPage page);
// The appearance that the drawing shows, or null.
CosStream AppearanceToDraw(CosDict annot, const DrawOptions& options, PDOCContext layers);

// What a PostScript print job tells its clients of an annotation it meets: nothing, for one that it
// passes over or draws by its live view; that it prints and, once done, that it printed, for one of
// the kinds that print whenever they have a face; or, for any other, that it prints and then
// whether it printed.
enum class JobNotices { kNone, kFace, kGeneral };
JobNotices JobNoticesFor(CosDict annot, const DrawOptions& options, PDOCContext layers);

// Whether a 3D or RichMedia annotation that is not drawn with an appearance shows its live view.
bool ShowsLiveView(CosDict annot, const DrawOptions& options, PDOCContext layers);

// False without a subtype, or if the subtype's handler objects.
bool PDAnnotHandlerAllowsDraw(CosDict annot);

}  // namespace zolf
