/*
 * Works out where a viewport lies on its page, reads from the annotation when its scene starts and
 * stops, and switches the scene on and off. The view rectangle is kept in the viewport after the
 * first call, whereas the activation settings are read from the dictionary at each call. The
 * functions that take an annotation find its viewport through its document and then act on that
 * viewport. Switching marks the shared scenes, tells the listeners and, when switching on, sets
 * the view, in that order.
 */
#include "threed/viewport_binding.h"

#include "document/document.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "threed/current_view.h"
#include "threed/document_maps.h"
#include "threed/globals.h"
#include "values/geometry/fixed.h"

namespace zolf::threed {
namespace {

// Each of the four corners as 16.16 fixed, or nothing unless 3DB is exactly four numbers.
std::optional<std::array<KSFixed, 4>> ViewBoxOf(CosDict annot) {
  const CosArray box = annot.FindArray("3DB");
  if (box.size() != 4) return std::nullopt;
  std::array<KSFixed, 4> corners{};
  for (int32_t i = 0; i < 4; ++i) {
    const std::optional<double> number = box.Get(i).AsNumber();
    if (!number) return std::nullopt;
    corners[i] = KSDoubleToFixed(*number);
  }
  return corners;
}

// The code of a condition name among the two pairs that stand for 1 and for 2; 0 for another.
uint32_t ConditionCode(std::string_view name, std::string_view one_short, std::string_view one_long,
                       std::string_view two_short, std::string_view two_long) {
  if (name == one_short || name == one_long) return 1;
  if (name == two_short || name == two_long) return 2;
  return 0;
}

// Nothing for a missing entry or one that is no name, so callers can tell that apart from a name
// they do not know.
std::optional<std::string_view> NameIn(CosDict dict, CosKey key) {
  const std::optional<CosName> name = dict.Get(key).AsCosName();
  if (!name) return std::nullopt;
  return name->Text();
}

}  // namespace

// Fills mViewBox relative to the annotation's lower left corner and mViewRect in page coordinates.
// With a Rect of 100 200 500 500 and a 3DB of 10 50 300 250, the box is 10 50 300 250 and the
// rectangle 110 250 400 450. Without a usable 3DB the box covers the whole annotation.
void PD3DViewPortGetViewRect(_t_PD3DViewPort& viewport, KSFixedRect* rect) {
  if (!viewport.mViewBoxComputed) {
    KSFixedRect area{};
    const KSErrorCode error = Try([&] {
      const CosDict annot = viewport.mAnnot.AsDict();
      PDAnnotGetRect(annot, &area);
      if (const auto box = ViewBoxOf(annot)) {
        const auto [x0, y0, x1, y1] = *box;
        viewport.mViewBox = {x0, y1, x1, y0};
        area = {area.left + x0, area.bottom + y1, area.left + x1, area.bottom + y0};
      } else {
        viewport.mViewBox = {0, area.top - area.bottom, area.right - area.left, 0};
      }
    });
    // After a failure the box covers whatever rectangle was read so far, which is zero-sized if
    // none was. The result is still marked as computed below, so the reading is not tried again.
    if (error != kNoError) {
      viewport.mViewBox = {0, area.top - area.bottom, area.right - area.left, 0};
    }
    viewport.mViewRect = area;
    viewport.mViewBoxComputed = true;
  }
  if (rect) *rect = viewport.mViewRect;
}

bool PD3DAnnotGetActivation(const _t_PD3DViewPort& viewport, uint32_t* activation,
                            uint32_t* activation_state, uint32_t* deactivation,
                            uint32_t* deactivation_state) {
  if (!viewport.mAnnot.IsDict())
    KSAssertFailed(__FILE__, __LINE__, "CosObjGetType(cosAnnot) == CosDict");
  const CosDict annot = viewport.mAnnot.AsDict();
  const auto put = [](uint32_t* out, uint32_t value) {
    if (out) *out = value;
  };
  if (NameIn(annot, atoms::Subtype) == "RichMedia") {
    // These values stand unless a Condition is found. A Condition with an unknown name is not
    // ignored: it gives 0 in place of the default.
    put(activation, 2);
    put(activation_state, 2);
    put(deactivation, 0);
    put(deactivation_state, 0);
    const CosDict settings = annot.FindDict("RichMediaSettings");
    if (!settings.IsDict()) return true;
    if (const auto condition = NameIn(settings.FindDict("Activation"), "Condition");
        condition && activation) {
      *activation = ConditionCode(*condition, "PO", "WhenPageOpened", "PV", "WhenPageVisible");
    }
    if (const auto condition = NameIn(settings.FindDict("Deactivation"), "Condition");
        condition && deactivation) {
      *deactivation = ConditionCode(*condition, "PC", "WhenPageClosed", "PI", "WhenPageNotVisible");
    }
    return true;
  }
  const CosDict settings = annot.FindDict("3DA");
  if (!settings.IsDict()) return true;
  // A missing key and an unknown name both give 0. Keys with one name per code pass that name
  // twice.
  const auto code = [&](CosKey key, std::string_view one, std::string_view other_one,
                        std::string_view two, std::string_view other_two) {
    const auto name = NameIn(settings, key);
    return name ? ConditionCode(*name, one, other_one, two, other_two) : 0;
  };
  put(activation, code("A", "PO", "PO", "PV", "PV"));
  const auto state = NameIn(settings, "AIS");
  // Live is the default here: a missing AIS, or one other than I, gives 2.
  put(activation_state, state == "I" ? 1 : 2);
  // The names of the opening events are taken as well as those of the closing ones, so PO counts
  // like PC and PV like PI.
  put(deactivation, code("D", "PC", "PO", "PI", "PV"));
  put(deactivation_state, code("DIS", "I", "I", "L", "L"));
  return true;
}

void PD3DViewPortSetActive(_t_PD3DViewPort& viewport, bool active, bool /*force*/) {
  if (viewport.mActivated == active) return;
  // Set before the shares are marked and the listeners called, so that both find the new state; a
  // listener that asks for the same state again ends at the test above.
  viewport.mActivated = active;
  PD3DViewPortMarkSharedScene(viewport);
  PDAnnot annot = viewport.mAnnot;
  PD3DBroadcastChange(active ? kChangeActivated : kChangeDeactivated, &annot);
  if (!active) return;
  viewport.mViewReadable = false;
  // Makes the view readable again however the function is left, including when setting the view
  // fails.
  const ScopeExit readable([&] { viewport.mViewReadable = true; });
  PD3DViewPortSetView(viewport, {}, true, false, false);
}

void PD3DAnnotSetActive(PDAnnot annot, uint16_t active) {
  const CosDict dict(annot);
  const PDDoc doc = PDDocFromCosDoc(dict.Doc());
  // The viewport is made only for switching on; switching off an annotation that has none ends
  // without a change.
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(doc, dict, active != 0);
  if (viewport) PD3DViewPortSetActive(*viewport, active != 0, true);
}

uint16_t PD3DAnnotIsActive(PDAnnot annot) {
  const CosDict dict(annot);
  const PDDoc doc = PDDocFromCosDoc(dict.Doc());
  const SmartPointer<_t_PD3DViewPort> viewport = PD3DAnnotGetViewPort(doc, dict, false);
  return viewport && PD3DViewPortIsActivated(*viewport) ? 1 : 0;
}

uint16_t PD3DAnnotGetViewPortState(PDAnnot annot) {
  // Called just for the error it raises; its result is not needed.
  PDDocFromCosDoc(CosDict(annot).Doc());
  return 0;
}

}  // namespace zolf::threed
