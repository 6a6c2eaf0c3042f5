/*
 * Turns a document's reference to a view into a view, and a view into the record the run time
 * takes. Resolving goes by the type of the reference: numbers, names and strings pick from the
 * scene's list, while a dictionary yields a new view that needs no scene. The run time asks about
 * the list through one query function, whose client pointer is the scene and which fills records
 * by the same conversion. The lighting functions map codes in both directions and send unknown
 * ones to a fallback.
 */
#include "threed/view_references.h"

#include <array>
#include <optional>

#include "threed/view_list.h"
#include "values/encoding/pdf_text.h"
#include "values/geometry/fixed.h"

namespace zolf::threed {
namespace {

// The index is the scheme's code: 0 gives -2, 1 gives -1, and 2 to 11 give 1 to 10.
// PD3DLightingFromRuntime works out the reverse by arithmetic and must change along with this
// table.
constexpr std::array<int32_t, 12> kLightingRuntimeCodes = {-2, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

uint32_t ScaleModeCode(PD3DScaleMode mode) {
  switch (mode) {
    case PD3DScaleMode::kW:
      return 3;
    case PD3DScaleMode::kH:
      return 2;
    case PD3DScaleMode::kMax:
      return 1;
    case PD3DScaleMode::kMin:
      return 0;
    // Modes without a code of their own, kNumber among them, become 4.
    default:
      return 4;
  }
}

}  // namespace

SmartPointer<_t_PD3DView> PD3DSceneGraphResolveView(const _t_PD3DSceneGraph* scene,
                                                    CosValue reference, int32_t current,
                                                    bool keep) {
  if (reference.IsInteger()) {
    if (!scene || !reference.AsInt()) return {};
    // A negative number turns into a large unsigned one and fails the range test: -1 becomes
    // 4294967295 and names no view.
    const auto position = static_cast<uint32_t>(*reference.AsInt());
    return position < scene->mViews.size() ? scene->mViews[position] : SmartPointer<_t_PD3DView>();
  }
  if (reference.IsName()) {
    if (!scene || scene->mViews.empty()) return {};
    const uint64_t count = scene->mViews.size();
    const std::string_view name = reference.AsCosName()->Text();
    // The current position counts as unsigned: no position (-1) lies beyond the last view, so
    // N goes to the first and P to the last.
    const uint64_t at = static_cast<uint32_t>(current);
    // Stays empty for a name other than these four. With three views, N goes from 1 to 2 and from
    // 2 back to 0, while P goes from 1 to 0 and from 0 round to 2.
    std::optional<uint64_t> position;
    if (name == "F") position = 0;
    if (name == "L") position = count - 1;
    if (name == "N") position = at < count - 1 ? at + 1 : 0;
    if (name == "P") position = at == 0 || at > count - 1 ? count - 1 : at - 1;
    if (!position) return {};
    return scene->mViews[static_cast<size_t>(*position)];
  }
  if (const auto bytes = reference.AsString()) {
    if (!scene || bytes->empty()) return {};
    const U16String name = DecodePdfText(*bytes);
    if (name.empty()) return {};
    // The first match wins where two views share an internal name; empty entries of the list are
    // skipped.
    for (const SmartPointer<_t_PD3DView>& view : scene->mViews) {
      if (view && view->mInternalName == name) return view;
    }
    return {};
  }
  // A stream also counts as a dictionary here and has to be turned away. The new view is not added
  // to the scene's list.
  if (const CosDict dict = reference.AsDict(); dict && !dict.IsStream()) {
    SmartPointer<_t_PD3DView> view(new _t_PD3DView);
    PD3DViewReadFromCosObj(*view, dict, keep);
    return view;
  }
  return {};
}

bool PD3DViewToRuntimeView(XyvoViewRecord* record, const _t_PD3DView* view) {
  if (!record || !view) return false;
  record->name = XyvoString(view->mExternalName.c_str());
  for (int index = 0; index < 3; ++index) {
    record->background[index] = KSFixedToDouble(view->mBackgroundColor.value[index]);
  }
  record->has_background = view->mHasBackground;
  XyvoCameraInfo& camera = record->camera;
  camera.scale_mode = ScaleModeCode(view->mScaleMode);
  camera.projection_scale = view->mProjectionScale;
  // Just perspective gives 0; a view with no projection or one of another name is passed on as 1,
  // like an orthographic one.
  camera.projection = view->mProjection == PD3DProjection::kPerspective ? 0 : 1;
  camera.ortho_scale = view->mOrthoScale;
  camera.far_distance = view->mFar;
  camera.near_distance = view->mNear;
  // Far -1 with near 1 counts as no clipping given; far 100, or a near of exactly 0, counts as
  // given.
  camera.clipping_given = view->mFar != -1 || view->mNear == 0;
  const auto& m = view->mC2W.m;
  // The twelve numbers are four rows of three, and the fourth column is filled up with 0, 0, 0, 1.
  // So m[10] lands in matrix[3][1], in the row that holds the translation.
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) camera.matrix[row][column] = m[row * 3 + column];
    camera.matrix[row][3] = row == 3 ? 1 : 0;
  }
  camera.center_of_orbit = view->mCenterOfOrbit;
  record->lighting = view->mLighting;
  record->has_lighting = view->mHasLighting;
  record->has_render_mode = view->mHasRenderMode;
  record->has_projection = view->mHasProjection;
  record->cross_section = view->mCrossSection;
  return true;
}

uint8_t PD3DRuntimeViewQueryProc(int32_t query, void* client, int32_t* position, void* record) {
  const auto* scene = static_cast<const _t_PD3DSceneGraph*>(client);
  if (!scene) return false;
  const auto& views = scene->mViews;
  switch (query) {
    case 0:
      if (!record) return false;
      *static_cast<uint32_t*>(record) = static_cast<uint32_t>(views.size());
      return true;
    case 1:
      // The sign is tested before the cast to an unsigned type, and both tests come before the
      // list is indexed.
      if (!position || views.empty() || *position < 0 ||
          static_cast<size_t>(*position) >= views.size()) {
        return false;
      }
      return PD3DViewToRuntimeView(static_cast<XyvoViewRecord*>(record), views[*position].get());
    case 2: {
      if (!record || views.empty()) return false;
      auto* view_record = static_cast<XyvoViewRecord*>(record);
      // The record is question and answer at once: its name has to be read before the conversion
      // writes over it. A record without text asks for the empty name, which finds no view.
      const char16_t* wanted = view_record->name.Text();
      const SmartPointer<_t_PD3DView> view =
          PD3DSceneGraphFindViewByName(*scene, wanted ? wanted : u"");
      return view && PD3DViewToRuntimeView(view_record, view.get());
    }
    default:
      return false;
  }
}

int32_t PD3DLightingToRuntime(int32_t code) {
  return code >= 0 && code < static_cast<int32_t>(kLightingRuntimeCodes.size())
             ? kLightingRuntimeCodes[code]
             : -2;
}

int32_t PD3DLightingFromRuntime(int32_t runtime_code) {
  // Undoes the table: -1 gives 1, and 7 gives 8. The -2 that stands for no known scheme comes back
  // as 0, as does 0 itself.
  if (runtime_code == -1) return 1;
  if (runtime_code >= 1 && runtime_code <= 10) return runtime_code + 1;
  return 0;
}

}  // namespace zolf::threed
