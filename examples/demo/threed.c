/* 3d: each 3D and RichMedia annotation, whether it is active, whether the 3D run time is there,
 * and its current view, through the "PD3D" table. */
#include <stdio.h>
#include <string.h>

#include "demo.h"
#include "zolf/annot.h"
#include "zolf/atom.h"
#include "zolf/errors.h"
#include "zolf/hft.h"
#include "zolf/text.h"
#include "zolf/threed.h"

enum {
  kThreeDVersion = 0x80000,
  kAnnotIsActive = 2,
  kViewRelease = 10,
  kRuntimeIsAvailable = 16,
  kViewGetParams = 20,
  kViewGetXN = 22,
  kViewCopyU3DPath = 25,
  kAnnotGetCurrentView = 26,
};

typedef struct PD3DView* ViewHandle;

static const char* const kRenderModes[] = {"Solid",
                                           "BoundingBox",
                                           "TransparentBoundingBox",
                                           "TransparentBoundingBoxOutline",
                                           "Vertices",
                                           "ShadedVertices",
                                           "Wireframe",
                                           "ShadedWireframe",
                                           "Solid",
                                           "Transparent",
                                           "SolidWireframe",
                                           "TransparentWireframe",
                                           "Illustration",
                                           "SolidOutline",
                                           "ShadedIllustration",
                                           "HiddenWireframe"};
static const char* const kLighting[] = {"Artwork", "None", "White", "Day",  "Hard", "Primary",
                                        "Night",   "Blue", "Red",   "Cube", "CAD",  "Headlamp"};

static const char* AtomOrNone(KSAtom atom) {
  return atom == (KSAtom)-1 ? "none" : KSAtomGetString(atom);
}

static void PrintRuntime(HFT table) {
  volatile KSBool available = false;
  volatile KSErrorCode code = kNoError;
  KS_TRY { available = ((uint16_t(*)(void))table[kRuntimeIsAvailable])() != 0; }
  KS_HANDLER { code = KS_ERROR_CODE; }
  KS_END_TRY
  if (available) {
    printf("run time: available\n");
  } else {
    printf("run time: missing (0x%08x)\n", (unsigned)(code ? code : kErrNeeds3DSupport));
  }
}

static void PrintView(HFT table, ViewHandle view) {
  PD3DViewParamsRec params;
  memset(&params, 0, sizeof params);
  ((void (*)(ViewHandle, PD3DViewParamsRec*))table[kViewGetParams])(view, &params);
  KSText text = OwnText(KSTextNew());
  ((void (*)(ViewHandle, KSText))table[kViewGetXN])(view, text);
  printf("view.xn: %s\n", Utf8Of(text));
  printf("view.ms: %s\n", AtomOrNone(params.mMatrixSpecifier));
  printf("view.projection: %s\n", params.mHasProjection ? AtomOrNone(params.mProjection) : "none");
  printf("view.fov: %.9g\n", params.mFieldOfView);
  printf("view.scale: %.9g\n", params.mScale);
  printf("view.scale_mode: %s\n", AtomOrNone(params.mScaleMode));
  if (params.mHasBackground) {
    printf("view.background: %.9g %.9g %.9g\n", params.mBackgroundColor.value[0] / 65536.0,
           params.mBackgroundColor.value[1] / 65536.0, params.mBackgroundColor.value[2] / 65536.0);
  } else {
    printf("view.background: none\n");
  }
  const int mode = params.mRenderMode;
  printf("view.render_mode: %s\n",
         mode >= 1 && mode < (int)(sizeof kRenderModes / sizeof *kRenderModes) ? kRenderModes[mode]
                                                                               : "Solid");
  const int lighting = params.mLighting;
  printf("view.lighting: %s\n",
         lighting >= 0 && lighting < (int)(sizeof kLighting / sizeof *kLighting)
             ? kLighting[lighting]
             : "Artwork");
  ((void (*)(ViewHandle, KSText))table[kViewCopyU3DPath])(view, text);
  printf("view.u3d_path: %s\n", Utf8Of(text));
}

int RunThreeD(const Options* options) {
  PDDoc doc = OpenDocument(options->operands[0], options);
  int first, last;
  if (!GetPageRange(doc, options, &first, &last)) return kExitFailure;
  const HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("PD3D"), kThreeDVersion);
  if (!table) KSRaise(kErrOutOfDateHFT);
  const KSAtom three_d = KSAtomFromString("3D");
  const KSAtom rich_media = KSAtomFromString("RichMedia");
  for (int index = first; index <= last; ++index) {
    const PDPage page = AcquirePage(doc, index);
    const int32_t count = PDPageGetNumAnnots(page);
    for (int32_t i = 0; i < count; ++i) {
      const PDAnnot annot = PDPageGetAnnot(page, i);
      const KSAtom subtype = PDAnnotGetSubtype(annot);
      if (subtype != three_d && subtype != rich_media) continue;
      printf("page %d annot %d: %s\n", index + 1, (int)i + 1, KSAtomGetString(subtype));
      const uint16_t active = ((uint16_t(*)(PDAnnot))table[kAnnotIsActive])(annot);
      printf("active: %s\n", active ? "yes" : "no");
      PrintRuntime(table);
      const ViewHandle view = ((ViewHandle(*)(PDAnnot))table[kAnnotGetCurrentView])(annot);
      if (!view) continue;
      PrintView(table, view);
      ((void (*)(ViewHandle))table[kViewRelease])(view);
    }
  }
  ReportProblems(doc);
  return kExitSuccess;
}
