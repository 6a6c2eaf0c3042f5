/* Soft masks, transparency groups and XObjects of page content, each over its Cos object, which
 * alone holds the values. Creation from a Cos object gives the object that the document already
 * made for it, whatever its kind. */
#ifndef ZOLF_CONTENT_TRANSPARENCY_H
#define ZOLF_CONTENT_TRANSPARENCY_H

#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"

#ifdef __cplusplus
extern "C" {
#endif

ZOLF_API PDESoftMask PDESoftMaskCreateFromCosObj(const CosObj* obj);
/* The mask /None, whatever the name. */
ZOLF_API PDESoftMask PDESoftMaskCreateFromName(KSAtom name);
/* The name of a mask that is a name, else 0xFFFFFFFF. */
ZOLF_API KSAtom PDESoftMaskGetName(PDESoftMask mask);
/* With null values the length of BC; else min(length, n) values stored, and their count. */
ZOLF_API int32_t PDESoftMaskGetBackdropColor(PDESoftMask mask, KSFixed* values, int32_t n);
ZOLF_API void PDESoftMaskSetBackdropColor(PDESoftMask mask, const KSFixed* values, int32_t n);
ZOLF_API CosObj PDESoftMaskGetTransferFunction(PDESoftMask mask);
ZOLF_API void PDESoftMaskSetTransferFunction(PDESoftMask mask, CosObj function);
ZOLF_API void PDESoftMaskGetCosObj(PDESoftMask mask, CosObj* obj);
/* A new indirect mask of `kind` 1 (Luminosity) or 2 (Alpha), whose group is the form's. */
ZOLF_API PDESoftMask PDESoftMaskCreate(CosDoc doc, int32_t kind, PDEForm form);
/* Makes the form's stream, copied into the mask's document if need be, the mask's group. */
ZOLF_API void PDESoftMaskSetXGroup(PDESoftMask mask, PDEForm form);
/* A form element of the mask's group drawn with `matrix`, which the caller releases; null for a
 * mask that is a name. kErrBadParameter when the mask has no group. */
ZOLF_API PDEForm PDESoftMaskAcquireForm(PDESoftMask mask, const KSFixedMatrix* matrix);

/* `kind` 1, a transparency group; any other raises kErrBadParameter. */
ZOLF_API PDEXGroup PDEXGroupCreate(CosDoc doc, int32_t kind);
ZOLF_API PDEXGroup PDEXGroupCreateFromCosObj(const CosObj* obj);
ZOLF_API PDEColorSpace PDEXGroupAcquireColorSpace(PDEXGroup group);
ZOLF_API void PDEXGroupSetColorSpace(PDEXGroup group, PDEColorSpace space);
ZOLF_API KSBool PDEXGroupGetIsolated(PDEXGroup group);
ZOLF_API KSBool PDEXGroupGetKnockout(PDEXGroup group);
ZOLF_API void PDEXGroupSetIsolated(PDEXGroup group, KSBool isolated);
ZOLF_API void PDEXGroupSetKnockout(PDEXGroup group, KSBool knockout);
ZOLF_API void PDEXGroupGetCosObj(PDEXGroup group, CosObj* obj);

ZOLF_API PDEXObject PDEXObjectCreate(const CosObj* obj);
ZOLF_API void PDEXObjectGetCosObj(PDEXObject xobject, CosObj* obj);

#ifdef __cplusplus
}
#endif

#endif
