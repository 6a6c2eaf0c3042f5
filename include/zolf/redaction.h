// Redaction: marking areas of pages as Redact annotations and removing for good what lies inside
// them, from the page content, from extraction and from the image samples.
#ifndef ZOLF_REDACTION_H_
#define ZOLF_REDACTION_H_

#include "zolf/annot.h"
#include "zolf/document.h"
#include "zolf/geometry.h"
#include "zolf/progress.h"
#include "zolf/text.h"

#ifdef __cplusplus
extern "C" {
#endif

// The colour spaces of a RedactColorValue.
enum { kRedactColorGray = 0, kRedactColorRGB = 1, kRedactColorCMYK = 2 };

// An interior colour: gray uses the first value, RGB the first three, CMYK all four.
typedef struct RedactColorValue {
  uint16_t space;
  KSFixed value[4];
} RedactColorValue;

// One area to redact on one page, as a set of quadrilaterals in the page's user space.
typedef struct RedactRegionDesc {
  uint32_t size;  // nonzero
  int32_t page;   // from 0
  KSFixedQuad* quads;
  uint32_t numQuads;
  RedactColorValue* color;  // or NULL
  KSText overlayText;       // or NULL
  // Read by nothing; it keeps the spacing of records in the array that RedactApplyParams takes.
  uint8_t reserved[8];
} RedactRegionDesc;

typedef KSBool (*RedactCancelProc)(void* client_data);

// Progress and cancelling, both optional.
typedef struct RedactProgressRec {
  uint32_t size;
  KSProgressMonitor monitor;
  void* monitorData;
  RedactCancelProc cancel;
  void* cancelData;
} RedactProgressRec;

typedef struct RedactApplyOptions {
  uint32_t size;
  PDAnnot* annots;  // the Redact annotations to apply, or NULL for all of them
  uint32_t numAnnots;
  uint16_t keepAnnots;  // nonzero: the applied Redact annotations stay
  RedactProgressRec* progress;
  KSText progressText;
  int32_t progressSpan;  // read only with progress
} RedactApplyOptions;

// Makes one Redact annotation covering desc's quadrilaterals on desc's page, with its QuadPoints,
// IC and OverlayText, and appends it to the page's annotations. Raises kErrBadParameter for a
// missing document or description, a negative page or no quadrilaterals.
ZOLF_API PDAnnot RedactCreateAnnots(PDDoc doc, RedactRegionDesc* desc);
// Fills desc from a Redact annotation; false for anything else. The caller frees quads and color
// with KSfree and overlayText with KSTextDestroy.
ZOLF_API KSBool RedactGetAnnotParams(PDAnnot annot, RedactRegionDesc* desc);
// Writes desc's quadrilaterals, colour and overlay text into a Redact annotation; false for
// anything else. Raises kErrNumberOutOfRange for more quadrilaterals than an array holds.
ZOLF_API KSBool RedactSetAnnotParams(PDAnnot annot, RedactRegionDesc* desc);
// The page index of an annotation (from its P entry, else by looking through the pages), or -1.
// doc may be NULL.
ZOLF_API int32_t RedactGetAnnotPage(PDAnnot annot, PDDoc doc);
// Whether every corner of child lies in parent (edges count as inside).
ZOLF_API KSBool RedactQuadInQuad(KSFixedQuad* child, KSFixedQuad* parent);
ZOLF_API KSBool RedactRectInQuad(KSFixedRect* rect, KSFixedQuad* parent);

// Removes what lies under the document's Redact annotations (all of them, or options->annots),
// draws their overlays, removes the annotations unless keepAnnots, and tidies structure and
// metadata. True when page content was processed; false for no regions or when cancelled. Raises
// kErrNotPermitted without the right to change pages and kErrInternal for a document that may
// only be saved incrementally (it is signed, say), both before any change.
ZOLF_API KSBool RedactApply(PDDoc doc, RedactApplyOptions* options);
// The same for count consecutive descriptions; no Redact annotation is made or removed.
ZOLF_API KSBool RedactApplyParams(PDDoc doc, RedactRegionDesc* descs, uint32_t count,
                                  RedactProgressRec* progress, KSText progressText);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_REDACTION_H_
