/* Colour spaces of page content and the colorant values of DeviceN colours. */
#ifndef ZOLF_CONTENT_COLOR_SPACES_H
#define ZOLF_CONTENT_COLOR_SPACES_H

#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"
#include "zolf/draw.h"

#ifdef __cplusplus
extern "C" {
#endif

/* "G", "RGB", "CMYK" and "I" stand for their families. The three device spaces are shared by the
 * thread; every call gives one reference. */
ZOLF_API PDEColorSpace PDEColorSpaceCreateFromName(KSAtom family);
/* A name or an array; one object for each stored array of a document. Null for [/ICCBased null]
 * in a repaired document. */
ZOLF_API PDEColorSpace PDEColorSpaceCreateFromCosObj(const CosObj* space);
/* A new space of the family in `doc` (the thread's scratch document when null); the device
 * families are made as by name, without reading the record. */
ZOLF_API PDEColorSpace PDEColorSpaceCreateInCosDoc(KSAtom family, const PDEColorSpaceRecord* record,
                                                   CosDoc doc);
ZOLF_API PDEColorSpace PDEColorSpaceCreate(KSAtom family, const PDEColorSpaceRecord* record);
ZOLF_API KSAtom PDEColorSpaceGetName(PDEColorSpace space);
ZOLF_API int32_t PDEColorSpaceGetNumComps(PDEColorSpace space);
/* For Indexed and Pattern spaces: the base's family, or 0xFFFFFFFF where there is none. */
ZOLF_API KSAtom PDEColorSpaceGetBase(PDEColorSpace space);
ZOLF_API int32_t PDEColorSpaceGetBaseNumComps(PDEColorSpace space);
ZOLF_API int32_t PDEColorSpaceGetHiVal(PDEColorSpace space);
/* Copies (hival + 1) x the base's components bytes of the lookup table. */
ZOLF_API void PDEColorSpaceGetCTable(PDEColorSpace space, uint8_t* table);
ZOLF_API void PDEColorSpaceGetCosObj(PDEColorSpace space, CosObj* obj);

/* The colour in sRGB, each of the three from 0 to 1; black where it cannot be worked out. Nothing
 * is written when any of the three is null. A tint transform that cannot be evaluated raises what
 * it raises, after the three are set to black. */
ZOLF_API void PDEColorSpecTosRGBValues(const PDEColorSpec* spec, KSFixed* red, KSFixed* green,
                                       KSFixed* blue);

ZOLF_API PDEDeviceNColors PDEDeviceNColorsCreate(const KSFixed* values, int32_t count);
ZOLF_API KSFixed PDEDeviceNColorsGetColorValue(PDEDeviceNColors colors, int32_t index);

/* A graphics-library colour space for one over a stored Cos object; the caller gives it back
 * with VexelColorSpaceRelease. */
ZOLF_API VexelColorSpace PDEColorSpaceGetVexelColorSpace(PDEColorSpace space);
/* A new colour space in `doc` (the thread's scratch document when null) for a graphics-library
 * one. */
ZOLF_API PDEColorSpace PDEColorSpaceCreateFromVexelColorSpaceInCosDoc(VexelColorSpace space,
                                                                      CosDoc doc);
ZOLF_API PDEColorSpace PDEColorSpaceCreateFromVexelColorSpace(VexelColorSpace space);

#ifdef __cplusplus
}
#endif

#endif
