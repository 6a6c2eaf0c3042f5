/* Writing edited page content back: a content's elements become a content stream and the
 * Resources dictionary that it names. */
#ifndef ZOLF_CONTENT_WRITER_H_
#define ZOLF_CONTENT_WRITER_H_

#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"

ZOLF_BEGIN_DECLS

/* The flags of PDEContentToCosObj. */
enum {
  kPDEContentWriteKnownState = 0x1,      /* the stream starts in the default graphics and text
                                            state, the extended graphics state aside */
  kPDEContentWriteForm = 0x2,            /* a form XObject: Subtype, BBox and Matrix are written */
  kPDEContentWriteGlyph = 0x4,           /* a Type 3 glyph: d0 or d1 comes first */
  kPDEContentWriteDefaultSpaces = 0x40,  /* colours in the resources' DefaultRGB and DefaultGray
                                            are written with the device operators */
  kPDEContentWriteAllKnown = 0x80,       /* every state parameter starts as known */
  kPDEContentWritePlainShading = 0x100,  /* sh without BX and EX around it */
  kPDEContentWriteFivePlaces = 0x200,    /* numbers with 5 decimals instead of 3 */
  kPDEContentWriteOneLine = 0x400,       /* a space after each operator instead of a line feed */
  kPDEContentWriteExplicitState = 0x800, /* only what an element sets is compared and written */
  kPDEContentWriteNoBBox = 0x1000,       /* a form gets no BBox */
  kPDEContentWriteIntoResources = 0x2000 /* *resources is the dictionary to extend */
};

/* Writes the content as a new indirect stream of `doc` into `*contents`, and the dictionary of
 * the resources that it names into `*resources`. `attrs` (null for the content's own) gives a
 * glyph's metrics and a form's box and matrix; its size is not read. `filters`, which may be null,
 * encode the stream, each with its encode_parms, which the stream records as its DecodeParms;
 * decode_parms are not read. The objects belong to `doc`, which must be the Cos document of an
 * open PDDoc (PDDocGetCosDoc): a Cos document made on its own has no page-editing record to name
 * resources in. Raises kErrPDEWrongType for what is no content, and kErrBadParameter for a null
 * out argument or a `doc` that is null or has no open PDDoc; the out arguments given then hold the
 * null object. */
ZOLF_API void PDEContentToCosObj(PDEContent content, uint32_t flags, const PDEContentAttrs* attrs,
                                 uint32_t attrs_size, CosDoc doc, const PDEFilterArray* filters,
                                 CosObj* contents, CosObj* resources);

ZOLF_END_DECLS

#endif /* ZOLF_CONTENT_WRITER_H_ */
