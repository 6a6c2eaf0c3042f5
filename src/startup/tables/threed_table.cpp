// The "PD3D" table: so far the change listeners, the uses of view handles, the run-time check,
// the current and default views, the views of comments, adding and rebuilding views, the
// animation style, the view parameters and names, run-time instances and captured views, a
// scene's resources, the geospatial conversion, and the two viewport fields that nothing sets.

#include "geospatial/geo_conversion.h"
#include "startup/tables/built_in_table.h"
#include "threed/annot_procs.h"
#include "threed/current_view.h"
#include "threed/globals.h"
#include "threed/image_rgba.h"
#include "threed/markups.h"
#include "threed/view_list.h"
#include "threed/view_params.h"
#include "threed/viewport_binding.h"
#include "threed/viewport_drawing.h"

namespace zolf::startup {
namespace {

uint16_t PD3DRuntimeIsAvailable() { return threed::PD3DRequireRuntime() ? 1 : 0; }

}  // namespace

TableEntries ThreeDEntries() {
  static const TableEntry entries[] = {
      Internal<threed::PD3DAnnotSetActive>(1),
      Internal<threed::PD3DAnnotIsActive>(2),
      Internal<threed::PD3DAnnotRefresh>(3),
      Internal<threed::PD3DAnnotUpdatePoster>(4),
      Internal<threed::PD3DRegisterChangeCallback>(5),
      Internal<threed::PD3DUnregisterChangeCallback>(6),
      Internal<threed::PD3DAnnotGetRuntimeInstance>(7),
      Internal<threed::PD3DStreamCreateFromFile>(8),
      Internal<threed::PD3DViewAcquire>(9),
      Internal<threed::PD3DViewRelease>(10),
      Internal<threed::PD3DAnnotCaptureView>(11),
      Internal<threed::PD3DAnnotSetDefaultView>(12),
      Internal<threed::PD3DMarkupGetTargetAnnot>(13),
      Internal<threed::PD3DMarkupGetView>(14),
      Internal<threed::PD3DAnnotGoToView>(15),
      Internal<PD3DRuntimeIsAvailable>(16),
      Internal<threed::PD3DRuntimeInstanceCreate>(17),
      Internal<threed::PD3DRuntimeInstanceRetire>(18),
      Internal<threed::PD3DViewCreate>(19),
      Internal<threed::PD3DViewGetParams>(20),
      Internal<threed::PD3DViewSetParams>(21),
      Internal<threed::PD3DViewGetXN>(22),
      Internal<threed::PD3DViewSetXN>(23),
      Internal<threed::PD3DViewGetU3DPath>(24),
      Internal<threed::PD3DViewCopyU3DPath>(25),
      Internal<threed::PD3DAnnotGetCurrentView>(26),
      Internal<threed::PD3DAnnotSetAppearanceFromPage>(27),
      Internal<threed::PD3DAnnotAddView>(28),
      Internal<threed::PD3DAnnotSetScriptFromFile>(29),
      Internal<threed::PD3DAnnotRebuildViews>(30),
      Internal<threed::PD3DAnnotSetAnimationStyle>(31),
      Internal<threed::PD3DGetRGBAStmFromImage>(32),
      Internal<threed::PD3DAnnotGetResource>(33),
      Internal<geo::PD3DGeospatialConverterCreate>(34),
      Internal<geo::PD3DGeospatialConverterDestroy>(35),
      Internal<geo::PD3DGeospatialConvert>(36),
      Internal<threed::PD3DAnnotGetViewPortState>(37),
      Internal<threed::PD3DAnnotGetViewPortState>(38),
  };
  return entries;
}

}  // namespace zolf::startup
