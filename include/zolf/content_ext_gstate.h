/* Extended graphics states of page content. The ExtGState dictionary alone holds the values:
 * getters read it, and setters write into it, so that a setter changes every element that uses
 * the dictionary. Functions raise kErrPDEWrongType for a handle of the wrong kind. */
#ifndef ZOLF_CONTENT_EXT_GSTATE_H
#define ZOLF_CONTENT_EXT_GSTATE_H

#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The document's one state for the dictionary; each call gives one reference. */
ZOLF_API PDEExtGState PDEExtGStateCreate(const CosObj* dict);
/* A state over a new indirect dictionary of type ExtGState, shared with no other. */
ZOLF_API PDEExtGState PDEExtGStateCreateNew(CosDoc doc);
ZOLF_API void PDEExtGStateGetCosObj(PDEExtGState state, CosObj* dict);

/* Each answers the entry's default where the dictionary has none: false, "Normal", 0, opacity
 * 1.0, and true for TK. Without op the fill overprint is OP's. */
ZOLF_API KSBool PDEExtGStateGetAIS(PDEExtGState state);
ZOLF_API KSAtom PDEExtGStateGetBlendMode(PDEExtGState state);
ZOLF_API KSBool PDEExtGStateGetOPFill(PDEExtGState state);
ZOLF_API KSBool PDEExtGStateGetOPStroke(PDEExtGState state);
ZOLF_API int32_t PDEExtGStateGetOPM(PDEExtGState state);
ZOLF_API KSFixed PDEExtGStateGetOpacityFill(PDEExtGState state);
ZOLF_API KSFixed PDEExtGStateGetOpacityStroke(PDEExtGState state);
ZOLF_API KSBool PDEExtGStateGetSA(PDEExtGState state);
ZOLF_API KSBool PDEExtGStateGetTK(PDEExtGState state);
ZOLF_API KSBool PDEExtGStateHasSoftMask(PDEExtGState state);
/* The soft mask that SMask names, /None too; null without one. */
ZOLF_API PDESoftMask PDEExtGStateAcquireSoftMask(PDEExtGState state);
/* A mask of another document is copied into this one. */
ZOLF_API void PDEExtGStateSetSoftMask(PDEExtGState state, PDESoftMask mask);

ZOLF_API void PDEExtGStateSetAIS(PDEExtGState state, KSBool value);
/* One of the blend modes of ISO 32000-1, Compatible too; else kErrBadParameter. */
ZOLF_API void PDEExtGStateSetBlendMode(PDEExtGState state, KSAtom mode);
ZOLF_API void PDEExtGStateSetOPFill(PDEExtGState state, KSBool value);
ZOLF_API void PDEExtGStateSetOPStroke(PDEExtGState state, KSBool value);
ZOLF_API void PDEExtGStateSetOPM(PDEExtGState state, int32_t mode);
/* From 0 to 1.0; else kErrBadParameter. */
ZOLF_API void PDEExtGStateSetOpacityFill(PDEExtGState state, KSFixed opacity);
ZOLF_API void PDEExtGStateSetOpacityStroke(PDEExtGState state, KSFixed opacity);
ZOLF_API void PDEExtGStateSetSA(PDEExtGState state, KSBool value);
ZOLF_API void PDEExtGStateSetTK(PDEExtGState state, KSBool value);

#ifdef __cplusplus
}
#endif

#endif
