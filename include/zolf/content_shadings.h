/* Shading elements, each one sh operator painting a shading over the clip; patterns, the colour
 * objects of Pattern colours; and graphics-library shadings and functions written as PDF objects.
 *
 * Create functions give the caller one reference. Functions raise kErrPDEWrongType for a handle of
 * the wrong kind and kErrBadParameter for null pointers. */
#ifndef ZOLF_CONTENT_SHADINGS_H_
#define ZOLF_CONTENT_SHADINGS_H_

#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"
#include "zolf/geometry.h"

ZOLF_BEGIN_DECLS

typedef const struct _t_VexelShading* VexelShading;
typedef const struct _t_VexelFunction* VexelFunction;

/* A shading element over the shading dictionary, drawn with `matrix`. Raises kErrBadParameter
 * when its ColorSpace is neither a name nor an array. */
ZOLF_API PDEShading PDEShadingCreateFromCosObj(const CosObj* shading, const KSFixedMatrix* matrix);
/* The same for a shading of the graphics library, written into `doc` first. */
ZOLF_API PDEShading PDEShadingCreateFromVexelShade(VexelShading shading, CosDoc doc,
                                                   const KSFixedMatrix* matrix);
ZOLF_API void PDEShadingGetCosObj(PDEShading shading, CosObj* obj);

/* The pattern object of the pattern dictionary: the one the document made already, or a new one. */
ZOLF_API PDEPattern PDEPatternCreate(const CosObj* pattern);
ZOLF_API void PDEPatternGetCosObj(PDEPattern pattern, CosObj* obj);

/* The Cos function that `doc` gets for a function of the graphics library. */
ZOLF_API void VexelFunctionGetCosObj(VexelFunction function, CosDoc doc, CosObj* obj);

ZOLF_END_DECLS

#endif /* ZOLF_CONTENT_SHADINGS_H_ */
