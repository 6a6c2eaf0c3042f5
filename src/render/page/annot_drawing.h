// Drawing the appearances of a page's annotations (ISO 32000-1, 12.5.5).
#pragma once

#include "render/page/content_drawing.h"
#include "runtime/function_ref.h"
#include "runtime/hook.h"

namespace zolf {

// Draws a 3D or RichMedia annotation's current view in page space at a resolution in pixels per
// inch through a drawer of forms; whether it drew one.
inline Hook<bool(CosDict, vexel::Port&, double,
                 FunctionRef<void(CosStream, const vexel::Matrix&, const vexel::Rect&)>)>
    draw_3d_view_hook;

// Those that the options select. A damaged one costs only itself: its error is raised at the end.
void DrawAnnots(PDPage page, vexel::Port& port, const DrawRequest& request);

// One appearance, fitted to the annotation's rectangle.
void DrawAnnotAppearance(PDPage page, CosDict annot, CosStream appearance, vexel::Port& port,
                         const DrawRequest& request);

}  // namespace zolf
