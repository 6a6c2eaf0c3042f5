// Colour conversion of documents: the procedures that "KestColorHFT" offers for it. They raise
// as the rest of the library does.
#ifndef ZOLF_COLOR_CONVERT_H_
#define ZOLF_COLOR_CONVERT_H_

#include <stddef.h>

#include "zolf/color.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/progress.h"

#ifdef __cplusplus
extern "C" {
#endif

// The version of "KestColorHFT" that has these procedures, and their selectors.
#define kKestColorHFTVersion 0xC0000u
enum {
  kCCConvertPageV1Selector = 42,
  kCCConvertPageSelector = 43,
  kCCEmbedOutputIntentSelector = 44,
  kCCConvertWithProfileSelector = 45,
  kCCConvertWithParamsSelector = 62
};
// The version of "ZolfPriv" that has CCConvertPageImages, and its selector.
#define kZolfPrivHFTVersion 0xB0000u
enum { kCCConvertPageImagesSelector = 45 };

// What to do with a matching colour or ink. Any other value changes nothing, but the colour is
// still reported.
enum {
  kCCActionPreserve = 0,      // colours and inks stay; an ink follows its alias
  kCCActionConvert = 1,       // colours go to the destination profile; inks to process colour
  kCCActionDecalibrate = 2,   // a calibrated space becomes the device space of its family
  kCCActionPlainDeviceN = 3,  // an NChannel space loses its colourant spaces
  kCCActionConvertInk = 4     // ink actions: as kCCActionConvert
};

// What an object is; the transparency and overprint bits are those of the colour matched.
enum {
  kCCObjImage = 0x1,
  kCCObjText = 0x20,
  kCCObjVector = 0x40,
  kCCObjShading = 0x80,
  kCCObjTransparent = 0x100,
  kCCObjOverprint = 0x200
};

// What a colour space is.
enum {
  kCCCsDevice = 0x1,
  kCCCsCalibrated = 0x2,
  kCCCsAlternate = 0x8,  // the alternate of a Separation or DeviceN colour
  kCCCsIndexed = 0x20,
  kCCCsSeparation = 0x40,
  kCCCsDeviceN = 0x80,
  kCCCsNChannel = 0x100,
  kCCCsRGB = 0x200,
  kCCCsCMYK = 0x400,
  kCCCsGray = 0x800,
  kCCCsLab = 0x1000
};

// One colour action or one ink action.
typedef struct CCActionRec {
  uint64_t reserved;
  uint32_t objAttrsAll;  // 0: this test alone never matches
  uint32_t objAttrsAny;
  uint32_t csAttrsAll;
  uint32_t csAttrsAny;
  int32_t matchIntent;  // -1: every intent
  double minTextSize;   // tested for text only
  double maxTextSize;   // objects other than text have size 0
  uint32_t action;
  int32_t convertIntent;  // -1: the object's own
  KCEProfile destProfile;
  uint16_t embedProfile;   // the destination is an ICCBased space carrying the profile; a Lab
                           // destination needs it
  uint16_t preserveBlack;  // only the first colour action's counts, for all
  uint16_t mapGrayToK;
  uint16_t useBlackPointCompensation;  // carried; conversion takes the colour settings' switch
  KSAtom inkName;
  KSAtom inkAlias;        // 0xFFFFFFFF for none
  uint16_t isProcessInk;  // zero: a spot colourant, which the document must use
  uint16_t preservePrimaries;
  uint64_t runReserved;  // set to 0 by every run
} CCActionRec;

// The older layout of an action.
typedef struct CCActionRecV1 {
  uint32_t objAttrsAll;
  uint32_t objAttrsAny;
  uint32_t csAttrsAll;
  uint32_t csAttrsAny;
  int32_t matchIntent;
  uint32_t action;
  int32_t convertIntent;
  KCEProfile destProfile;
  uint16_t embedProfile;
  uint16_t preserveBlack;
  uint16_t useBlackPointCompensation;
  KSAtom inkName;
  KSAtom inkAlias;
  uint16_t isProcessInk;
  uint64_t runReserved;
} CCActionRecV1;

// The actions of a conversion; a page conversion uses at most the first 32 ink actions.
typedef struct CCParamsRec {
  size_t size;  // sizeof(CCParamsRec)
  int32_t numColorActions;
  CCActionRec* colorActions;
  int32_t numInkActions;
  CCActionRec* inkActions;
} CCParamsRec;

typedef struct CCParamsRecV1 {
  int32_t numColorActions;
  CCActionRecV1* colorActions;
  int32_t numInkActions;
  CCActionRecV1* inkActions;
} CCParamsRecV1;

#ifdef __cplusplus
#define ZOLF_CC_ASSERT static_assert
#else
#define ZOLF_CC_ASSERT _Static_assert
#endif
ZOLF_CC_ASSERT(sizeof(CCActionRec) == 96, "CCActionRec");
ZOLF_CC_ASSERT(offsetof(CCActionRec, minTextSize) == 32, "CCActionRec");
ZOLF_CC_ASSERT(offsetof(CCActionRec, destProfile) == 56, "CCActionRec");
ZOLF_CC_ASSERT(offsetof(CCActionRec, inkName) == 72, "CCActionRec");
ZOLF_CC_ASSERT(offsetof(CCActionRec, runReserved) == 88, "CCActionRec");
ZOLF_CC_ASSERT(sizeof(CCActionRecV1) == 72, "CCActionRecV1");
ZOLF_CC_ASSERT(offsetof(CCActionRecV1, destProfile) == 32, "CCActionRecV1");
ZOLF_CC_ASSERT(offsetof(CCActionRecV1, inkName) == 48, "CCActionRecV1");
ZOLF_CC_ASSERT(offsetof(CCActionRecV1, runReserved) == 64, "CCActionRecV1");
ZOLF_CC_ASSERT(sizeof(CCParamsRec) == 40, "CCParamsRec");
ZOLF_CC_ASSERT(offsetof(CCParamsRec, inkActions) == 32, "CCParamsRec");
ZOLF_CC_ASSERT(sizeof(CCParamsRecV1) == 32, "CCParamsRecV1");
#undef ZOLF_CC_ASSERT

// Told of every colour, image or shading that matched an action, before it changes. `skipped`
// and `skipped2` are 1 for an image left as it is because its samples cannot be converted, and
// for a function-based shading, whose colours stay as they are under an action that changes them.
typedef void (*CCReportProc)(uint32_t objectAttributes, uint32_t colorSpaceAttributes,
                             uint32_t action, uint32_t skipped, uint32_t skipped2,
                             void* reportData);
// Non-zero to convert the image XObject or the shading.
typedef uint16_t (*CCImageFilterProc)(CosObj object, void* filterData);

// 43: converts the colours of page `pageNumber` (from 0) by the actions and stores the content
// back; returns 0. *changed, when given, becomes 1 when a matched colour had an action other than
// kCCActionPreserve. The monitor, report and changed may be NULL. Raises kErrBadColorSpace for a
// destination that is not gray, RGB, CMYK or an embedded Lab profile (Lab values go under an
// ICCBased space with their Range and a Lab alternate), and kErrBadParameter for an ink action of a
// spot that the document does not use or an alias that cannot be resolved within 32 steps.
typedef uint16_t (*CCConvertPageProc)(PDDoc doc, const CCParamsRec* params, int32_t pageNumber,
                                      KSProgressMonitor monitor, void* progressData,
                                      CCReportProc report, void* reportData, uint16_t* changed);
// 42: the same with records of the older layout.
typedef uint16_t (*CCConvertPageV1Proc)(PDDoc doc, const CCParamsRecV1* params, int32_t pageNumber,
                                        KSProgressMonitor monitor, void* progressData,
                                        CCReportProc report, void* reportData, uint16_t* changed);
// 62: a converted copy of the element, which the caller releases.
typedef PDEElement (*CCConvertWithParamsProc)(PDDoc doc, PDEElement element,
                                              const CCParamsRec* params);
// 45: the same with one action that converts every colour into the profile, with `intent` (-1:
// each object's own) and, with `embed`, as an ICCBased space carrying the profile. Raises
// kErrBadColorSpace for a profile that is not gray, RGB or CMYK.
typedef PDEElement (*CCConvertWithProfileProc)(PDDoc doc, PDEElement element, KCEProfile profile,
                                               int32_t intent, uint16_t embed);
// "ZolfPriv" 45: the page conversion of the image XObjects, shadings and pattern content that
// the filter takes; 0 at once without a filter.
typedef uint16_t (*CCConvertPageImagesProc)(PDDoc doc, const CCParamsRecV1* params,
                                            int32_t pageNumber, CCImageFilterProc filter,
                                            void* filterData, KSProgressMonitor monitor,
                                            void* progressData, CCReportProc report,
                                            void* reportData, uint16_t* changed);

// 44: stores a GTS_PDFX output intent whose DestOutputProfile is the profile, in place of the
// document's first GTS_PDFX one, or after the others. A profile that is not gray, RGB or CMYK
// raises kErrBadColorSpace and changes nothing.
typedef void (*CCEmbedOutputIntentProc)(PDDoc doc, KCEProfile profile);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_COLOR_CONVERT_H_
