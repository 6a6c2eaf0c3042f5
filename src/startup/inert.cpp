#include "zolf/inert.h"

void CosObjRefreshAfterLinearizedSave(...) {}
void PDEPSGetAttrs(...) {}
void PDEPSSetData(...) {}
void PDEPSSetDataStm(...) {}
void PDEReaderClose(...) {}
void PDEWriterClose(...) {}
void PDEWriterPut(...) {}
void PDEWriterToCosObj(...) {}
void PDFontDownloadContextDestroy(...) {}
void PDFontPSFlushIncrGlyphList(...) {}
void PDFontPSGetComponentFontList(...) {}
void PDFormEnumResources(...) {}
void PDImageSelAdjustMatrix(...) {}
void PDImageSelGetDeviceAttr(...) {}
void PDImageSelGetGeoAttr(...) {}
void PDPageEmitPSOrient(...) {}
void PDPageEnumResources(...) {}
void PDPathEnum(...) {}
void PDTextEnum(...) {}
void PDTextGetState(...) {}
void PEDebugClearFlags(...) {}
void PEDebugSetFlags(...) {}

KSBool PDFontPSEmitGlyphsIncr(...) { return 1; }
KSBool PDFontStreamPS(...) { return 1; }

void* PDEPSCreate(...) { return nullptr; }
int32_t PDEPSGetData(...) { return 0; }
void* PDEPSGetDataStm(...) { return nullptr; }
void* PDEReaderCreateFromCosObj(...) { return nullptr; }
void* PDEReaderCreateFromPDPage(...) { return nullptr; }
void* PDEReaderGetNextElem(...) { return nullptr; }
KSBool PDEReaderHasMoreElements(...) { return 0; }
void* PDEWriterCreateFromCosDoc(...) { return nullptr; }
void* PDEWriterCreateFromCosDocEx(...) { return nullptr; }
void* PDEWriterCreateFromPDPage(...) { return nullptr; }
int32_t PDPathGetPaintOp(...) { return 0; }
int32_t PEDebugGetFlags(...) { return 0; }
