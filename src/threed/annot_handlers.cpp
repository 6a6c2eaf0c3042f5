/*
 * Provides two annotation handler tables, one for 3D and one for RichMedia annotations, which
 * differ only in the type they report. Their callbacks look up the annotation's viewport afresh on
 * each call without asking for a new one, and derive the info flags and the appearance from
 * whether it is active.
 */
#include "threed/annot_handlers.h"

#include "document/document.h"
#include "interactive/annotations/appearance.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/startup_code.h"
#include "threed/document_maps.h"
#include "threed/scene_instance.h"
#include "threed/viewport_binding.h"

namespace zolf::threed {
namespace {

// Null for an annotation that has no viewport yet; both callers treat that like an inactive one.
SmartPointer<_t_PD3DViewPort> ExistingViewPort(PDAnnot annot) {
  const CosDict dict(annot);
  return PD3DAnnotGetViewPort(FindDocument(dict), dict, false);
}

// The result starts as the null object, which PD3DAnnotGetAppearance takes to mean that there is
// no appearance.
CosObj NormalAppearance(PDAnnot annot) {
  CosObj appearance = kCosNullObj;
  PDAnnotGetNormalAppearance(annot, &appearance);
  return appearance;
}

KSAtom ThreeDType(PDAnnotHandler*) { return atoms::_3D; }
KSAtom RichMediaType(PDAnnotHandler*) { return Intern("RichMedia"); }
KSBool AlwaysDraw(PDAnnotHandler*, PDAnnot) { return true; }

// Registration is given the table's address, so the table has static storage; constinit has it
// filled in before any code runs.
constinit PDAnnotHandler three_d_handler = {.size = sizeof(PDAnnotHandler),
                                            .GetType = ThreeDType,
                                            .GetAnnotInfo = Guarded<PD3DAnnotGetInfo>,
                                            .DeleteAnnotInfo = Guarded<PD3DAnnotDeleteInfo>,
                                            .CanDraw = AlwaysDraw,
                                            .GetAppearance = Guarded<PD3DAnnotGetAppearance>};
constinit PDAnnotHandler rich_media_handler = {.size = sizeof(PDAnnotHandler),
                                               .GetType = RichMediaType,
                                               .GetAnnotInfo = Guarded<PD3DAnnotGetInfo>,
                                               .DeleteAnnotInfo = Guarded<PD3DAnnotDeleteInfo>,
                                               .CanDraw = AlwaysDraw,
                                               .GetAppearance = Guarded<PD3DAnnotGetAppearance>};

}  // namespace

ZOLF_STARTUP_CODE void PD3DRegisterAnnotHandlers() {
  PDRegisterAnnotHandler(&three_d_handler);
  PDRegisterAnnotHandler(&rich_media_handler);
}

// The record is zeroed, so fields not set here read as 0. The caller owns it and gives it back
// through PD3DAnnotDeleteInfo.
PDAnnotInfoRec* PD3DAnnotGetInfo(PDAnnotHandler*, PDAnnot annot, PDPage) {
  auto* info = static_cast<PDAnnotInfoRec*>(KScalloc(1, sizeof(PDAnnotInfoRec)));
  if (!info) Raise(kErrNoMemory);
  info->size = sizeof(PDAnnotInfoRec);
  // The viewport lookup may raise, so the error is caught, the record freed, and the error raised
  // again.
  const KSErrorCode error = Try([&] {
    const SmartPointer<_t_PD3DViewPort> viewport = ExistingViewPort(annot);
    info->flags = viewport && PD3DViewPortIsActivated(*viewport) ? 0 : kPD3DInfoInactive;
  });
  if (error != kNoError) {
    KSfree(info);
    Raise(error);
  }
  return info;
}

void PD3DAnnotDeleteInfo(PDAnnotHandler*, PDAnnotInfoRec* info) {
  // A record of an unexpected size is reported but still freed.
  if (info && info->size != sizeof(PDAnnotInfoRec)) {
    KSAssertFailed(__FILE__, __LINE__, "info->size == sizeof(PDAnnotInfoRec)");
  }
  KSfree(info);
}

// An inactive viewport with an appearance gets it at once, and no instance is asked for. An active
// one skips the first step, so the instance decides: the null object if there is one, else the
// normal appearance. Without a viewport the second step is skipped, and whatever the first found
// stands, the null object included.
CosObj PD3DAnnotGetAppearance(PDAnnotHandler*, PDAnnot annot, void*, uint16_t) {
  const SmartPointer<_t_PD3DViewPort> viewport = ExistingViewPort(annot);
  CosObj appearance = kCosNullObj;
  if (!viewport || !PD3DViewPortIsActivated(*viewport)) appearance = NormalAppearance(annot);
  // A live scene, or one without an appearance of its own, is drawn from its instance.
  if (appearance == kCosNullObj && viewport && !PD3DViewPortGetInstance(*viewport, true, 0)) {
    appearance = NormalAppearance(annot);
  }
  return appearance;
}

}  // namespace zolf::threed
