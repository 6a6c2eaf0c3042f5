// How a document names a view of a scene (by position, by F, L, N or P, by internal name or by a
// view dictionary in place), the view as the run time receives it, and the lighting codes that
// the run time uses.
#pragma once

#include "threed/scene_records.h"

namespace zolf::threed {

// The view that `reference` names, relative to the view at `current`; empty when it names none.
// A dictionary gives a new view read from it, which keeps it with `keep`.
SmartPointer<_t_PD3DView> PD3DSceneGraphResolveView(const _t_PD3DSceneGraph* scene,
                                                    CosValue reference, int32_t current, bool keep);

// Fills the run time's record of a view: its name as UTF-16, its background as fractions of 1.
bool PD3DViewToRuntimeView(XyvoViewRecord* record, const _t_PD3DView* view);

// The run time's questions about a scene's views: 0 their number (into a 32-bit count), 1 the
// view at *position, 2 the view whose external name is the record's name.
uint8_t PD3DRuntimeViewQueryProc(int32_t query, void* scene, int32_t* position, void* record);

// Lighting schemes between their codes and the run time's: -2 for none it knows.
int32_t PD3DLightingToRuntime(int32_t code);
// -1 and 1 to 10 back to their schemes, anything else Artwork.
int32_t PD3DLightingFromRuntime(int32_t runtime_code);

}  // namespace zolf::threed
