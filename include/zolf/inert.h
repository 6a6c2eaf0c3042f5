/* Names that exist so that hosts written for the full interface link. They read no argument, change
 * nothing and never raise. */
#ifndef ZOLF_INERT_H_
#define ZOLF_INERT_H_

#include "zolf/base.h"

#ifdef __cplusplus
#define ZOLF_ANY_ARGUMENTS ...
#else
#define ZOLF_ANY_ARGUMENTS
#endif

/* Does nothing. */
ZOLF_API void CosObjRefreshAfterLinearizedSave(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDEPSGetAttrs(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDEPSSetData(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDEPSSetDataStm(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDEReaderClose(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDEWriterClose(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDEWriterPut(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDEWriterToCosObj(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDFontDownloadContextDestroy(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDFontPSFlushIncrGlyphList(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDFontPSGetComponentFontList(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDFormEnumResources(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDImageSelAdjustMatrix(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDImageSelGetDeviceAttr(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDImageSelGetGeoAttr(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDPageEmitPSOrient(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDPageEnumResources(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDPathEnum(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDTextEnum(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PDTextGetState(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PEDebugClearFlags(ZOLF_ANY_ARGUMENTS);
/* Does nothing. */
ZOLF_API void PEDebugSetFlags(ZOLF_ANY_ARGUMENTS);

/* Gives 1. */
ZOLF_API KSBool PDFontPSEmitGlyphsIncr(ZOLF_ANY_ARGUMENTS);
/* Gives 1. */
ZOLF_API KSBool PDFontStreamPS(ZOLF_ANY_ARGUMENTS);

/* Gives NULL. */
ZOLF_API void* PDEPSCreate(ZOLF_ANY_ARGUMENTS);
/* Gives 0. */
ZOLF_API int32_t PDEPSGetData(ZOLF_ANY_ARGUMENTS);
/* Gives NULL. */
ZOLF_API void* PDEPSGetDataStm(ZOLF_ANY_ARGUMENTS);
/* Gives NULL. */
ZOLF_API void* PDEReaderCreateFromCosObj(ZOLF_ANY_ARGUMENTS);
/* Gives NULL. */
ZOLF_API void* PDEReaderCreateFromPDPage(ZOLF_ANY_ARGUMENTS);
/* Gives NULL. */
ZOLF_API void* PDEReaderGetNextElem(ZOLF_ANY_ARGUMENTS);
/* Gives false. */
ZOLF_API KSBool PDEReaderHasMoreElements(ZOLF_ANY_ARGUMENTS);
/* Gives NULL. */
ZOLF_API void* PDEWriterCreateFromCosDoc(ZOLF_ANY_ARGUMENTS);
/* Gives NULL. */
ZOLF_API void* PDEWriterCreateFromCosDocEx(ZOLF_ANY_ARGUMENTS);
/* Gives NULL. */
ZOLF_API void* PDEWriterCreateFromPDPage(ZOLF_ANY_ARGUMENTS);
/* Gives 0. */
ZOLF_API int32_t PDPathGetPaintOp(ZOLF_ANY_ARGUMENTS);
/* Gives 0. */
ZOLF_API int32_t PEDebugGetFlags(ZOLF_ANY_ARGUMENTS);

#endif /* ZOLF_INERT_H_ */
