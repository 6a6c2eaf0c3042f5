/*
 * Works out the scale of a view from its projection, its scale mode and the size of the area it is
 * shown in.
 */
#include <algorithm>
#include <cmath>

#include "threed/view.h"

namespace zolf::threed {

double PD3DViewGetProjectionScale(const _t_PD3DView& view, double width, double height) {
  const double w = std::fabs(width);
  const double h = std::fabs(height);
  double scale = 1.0;
  if (view.mProjection == PD3DProjection::kPerspective) {
    switch (view.mScaleMode) {
      case PD3DScaleMode::kW:
        // Half the chosen extent: an area of 400 by 300 gives 200 here and 150 for kMin.
        scale = w * 0.5;
        break;
      case PD3DScaleMode::kH:
        scale = h * 0.5;
        break;
      case PD3DScaleMode::kMin:
        scale = std::min(w, h) * 0.5;
        break;
      case PD3DScaleMode::kMax:
        scale = std::max(w, h) * 0.5;
        break;
      default:
        scale = view.mProjectionScale * 0.5;
        break;
    }
  } else if (view.mProjection == PD3DProjection::kOrthographic) {
    scale = view.mProjectionScale;
  }
  // Zero, a negative number and a NaN all fail this test and give 1.0, so the result is always
  // above zero.
  return scale > 0 ? scale : 1.0;
}

}  // namespace zolf::threed
