/* Image elements of page content: image XObjects, inline images and images made from samples;
 * and the read-only views of an image's compressed form, Flate or JPEG 2000, with the JPEG 2000
 * code stream's attributes, colour specifications and palette.
 *
 * Create and Acquire functions give the caller one reference; Get functions lend. Functions raise
 * kErrPDEWrongType for a handle of the wrong kind and kErrBadParameter for null pointers. */
#ifndef ZOLF_CONTENT_IMAGES_H_
#define ZOLF_CONTENT_IMAGES_H_

#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"
#include "zolf/geometry.h"
#include "zolf/stream.h"

ZOLF_BEGIN_DECLS

typedef struct _t_PDEImageFlate* PDEImageFlate;
typedef struct _t_PDEImageJPX* PDEImageJPX;
typedef struct _t_JPXColorSpace* JPXColorSpace;
typedef struct _t_JPXPalette* JPXPalette;

/* Creation flags. */
enum {
  kPDEImageEncodedData = 1,   /* the data are encoded by the filters already */
  kPDEImageStreamReusable = 2 /* the stream may be read more than once */
};

/* Flags of PDEImageGetData and PDEImageGetDataStm. */
enum {
  kPDEImageEncodedStm = 1, /* the data as the filters encode them */
  kPDEImageAsStored = 4    /* no conversion of 16-bit samples to 8 bits */
};

/* The attributes of a JPEG 2000 code stream (220 bytes). */
typedef struct JPXImageAttrs {
  uint32_t filled; /* 1 once the record is filled */
  uint32_t width;  /* at the highest resolution level */
  uint32_t height;
  uint32_t geometry[2];
  uint32_t max_level;
  uint32_t num_components;
  uint32_t components[24];
  uint32_t reserved[24];
} JPXImageAttrs;

/* What JPXColorSpaceGetType answers. */
enum {
  kJPXCSUnknown = 0,
  kJPXCSEnumerated = 1,
  kJPXCSRestrictedICC = 2,
  kJPXCSAnyICC = 3,
  kJPXCSVendor = 4
};

/* An enumerated colour specification (36 bytes). The illuminant and the parameters are filled for
 * CIELab (14) and CIEJab (19). */
typedef struct JPXEnumColorSpaceAttrs {
  uint32_t space;
  uint16_t illuminant_is_code;
  uint32_t illuminant;
  uint32_t params[4];
  uint32_t reserved[2];
} JPXEnumColorSpaceAttrs;

/* --- Image elements --- */

/* An image of `attrs` (a record of `attrs_size` bytes), drawn with `matrix` in `space` (null for a
 * stencil mask) and, for a mask, `value`. The bytes are `data`, or else read from `stream`;
 * `encoded_length` of them with kPDEImageEncodedData. */
ZOLF_API PDEImage PDEImageCreate(const PDEImageAttrs* attrs, uint32_t attrs_size,
                                 const KSFixedMatrix* matrix, uint32_t flags, PDEColorSpace space,
                                 const PDEColorValueRec* value, const PDEFilterArray* filters,
                                 KSStm stream, const uint8_t* data, uint32_t encoded_length);
/* The same, and writes the image XObject into `doc` at once. */
ZOLF_API PDEImage PDEImageCreateInCosDoc(const PDEImageAttrs* attrs, uint32_t attrs_size,
                                         const KSFixedMatrix* matrix, uint32_t flags,
                                         PDEColorSpace space, const PDEColorValueRec* value,
                                         const PDEFilterArray* filters, KSStm stream,
                                         const uint8_t* data, uint32_t encoded_length, CosDoc doc);
/* As PDEImageCreateInCosDoc; a null matrix is the identity. */
ZOLF_API PDEImage PDEImageCreateInCosDocEx(const PDEImageAttrs* attrs, uint32_t attrs_size,
                                           const KSFixedMatrix* matrix, uint32_t flags,
                                           PDEColorSpace space, const PDEColorValueRec* value,
                                           const PDEFilterArray* filters, KSStm stream,
                                           const uint8_t* data, uint32_t encoded_length,
                                           CosDoc doc);
/* An image over the image XObject `obj`; a null `space` takes the dictionary's. */
ZOLF_API PDEImage PDEImageCreateFromCosObj(const CosObj* obj, const KSFixedMatrix* matrix,
                                           PDEColorSpace space, const PDEColorValueRec* value);
/* Copies the attributes into `attrs`, a record of `size` bytes. */
ZOLF_API void PDEImageGetAttrs(PDEImage image, PDEImageAttrs* attrs, uint32_t size);
/* The colour space, lent: for an image of 16 bits per component an ICC-based space of the device
 * profile that PDEImageGetData's 8-bit samples are in; null for a stencil mask made from data. */
ZOLF_API PDEColorSpace PDEImageGetColorSpace(PDEImage image);
ZOLF_API void PDEImageSetColorSpace(PDEImage image, PDEColorSpace space);
/* The image XObject; an image made from data is first written into the scratch document. */
ZOLF_API void PDEImageGetCosObj(PDEImage image, CosObj* obj);
ZOLF_API KSBool PDEImageIsCosObj(PDEImage image);
/* FlateDecode or JPXDecode when the XObject's filters hold one, else "Unknown". */
ZOLF_API KSAtom PDEImageGetType(PDEImage image);
/* False for XObjects; for data, whether they are encoded, and then their length in `length`. */
ZOLF_API KSBool PDEImageDataIsEncoded(PDEImage image, uint32_t* length);
/* Fills `buffer`, which holds PDEImageGetDataLen bytes. */
ZOLF_API void PDEImageGetData(PDEImage image, uint32_t flags, uint8_t* buffer);
/* The decoded size. Raises kErrNumberRange beyond 32 bits. */
ZOLF_API int32_t PDEImageGetDataLen(PDEImage image);
/* A stream of an XObject's data, which the caller closes. */
ZOLF_API KSStm PDEImageGetDataStm(PDEImage image, uint32_t flags);
ZOLF_API void PDEImageSetData(PDEImage image, uint32_t flags, const uint8_t* data,
                              uint32_t encoded_length);
ZOLF_API void PDEImageSetDataStm(PDEImage image, uint32_t flags, const PDEFilterArray* filters,
                                 KSStm stream);
/* The number of filters; with `filters`, a record of 4 + 24 x that many bytes, also the filters. */
ZOLF_API int32_t PDEImageGetFilterArray(PDEImage image, PDEFilterArray* filters);
/* With null `values` the number of decode values; else up to `count` read, and their number. */
ZOLF_API int32_t PDEImageGetDecodeArray(PDEImage image, KSFixed* values, int32_t count);
ZOLF_API void PDEImageSetDecodeArray(PDEImage image, const KSFixed* values, int32_t count);
ZOLF_API int32_t PDEImageGetMatteArray(PDEImage image, KSFixed* values, int32_t count);
ZOLF_API void PDEImageSetMatteArray(PDEImage image, const KSFixed* values, int32_t count);
ZOLF_API KSBool PDEImageHasSMask(PDEImage image);
/* A new image of the soft mask, or null; the caller releases it. */
ZOLF_API PDEImage PDEImageGetSMask(PDEImage image);
/* Makes the XObject `mask` the soft mask of the XObject `image`; otherwise does nothing. */
ZOLF_API void PDEImageSetSMask(PDEImage image, PDEImage mask);

/* --- Views --- */

/* A Flate view of an image whose filters hold FlateDecode, else null. */
ZOLF_API PDEImageFlate PDEImageAcquireImageFlate(PDEImage image);
/* A JPEG 2000 view of an image whose filters hold JPXDecode, else null. */
ZOLF_API PDEImageJPX PDEImageAcquireImageJPX(PDEImage image);

ZOLF_API void PDEImageFlateGetAttrs(PDEImageFlate view, PDEImageAttrs* attrs);
ZOLF_API PDEColorSpace PDEImageFlateAcquireColorSpace(PDEImageFlate view);
/* Encoded with bit 0 of `flags`, else decoded; the caller closes the stream. */
ZOLF_API KSStm PDEImageFlateGetDataStm(PDEImageFlate view, uint32_t flags);
ZOLF_API void PDEImageFlateGetCosObj(PDEImageFlate view, CosObj* obj);

/* Copies `size` bytes (at most 220) of the attributes; zeros for a stream that is no usable
 * JPEG 2000 stream. */
ZOLF_API void PDEImageJPXGetAttrs(PDEImageJPX view, JPXImageAttrs* attrs, uint32_t size);
ZOLF_API uint32_t PDEImageJPXGetNumColorSpaces(PDEImageJPX view);
/* The colour specification of highest precedence, or null; the caller releases it. */
ZOLF_API JPXColorSpace PDEImageJPXAcquireJPXColorSpace(PDEImageJPX view);
ZOLF_API KSBool PDEImageJPXHasPalette(PDEImageJPX view);
ZOLF_API JPXPalette PDEImageJPXAcquirePalette(PDEImageJPX view);
/* A colour space of the dictionary's ColorSpace, or null when there is none. */
ZOLF_API PDEColorSpace PDEImageJPXAcquireColorSpace(PDEImageJPX view);
/* The decoded stream, or null for a stream that is no usable JPEG 2000 stream. */
ZOLF_API KSStm PDEImageJPXGetDataStm(PDEImageJPX view, uint32_t flags);
ZOLF_API void PDEImageJPXGetCosObj(PDEImageJPX view, CosObj* obj);

ZOLF_API uint32_t JPXColorSpaceGetType(JPXColorSpace space);
/* False unless the specification is enumerated; then copies the record to `attrs` if given. */
ZOLF_API KSBool JPXColorSpaceGetEnumAttrs(JPXColorSpace space, JPXEnumColorSpaceAttrs* attrs);
/* With null `buffer` the profile's size; else copies up to `size` bytes and answers how many. */
ZOLF_API uint32_t JPXColorSpaceGetProfile(JPXColorSpace space, uint8_t* buffer, uint32_t size);
/* The next specification by precedence, or null; the caller releases it. */
ZOLF_API JPXColorSpace JPXColorSpaceAcquireNext(JPXColorSpace space);

ZOLF_API int32_t JPXPaletteGetNumEntries(JPXPalette palette);
ZOLF_API int32_t JPXPaletteGetNumComponents(JPXPalette palette);
/* Writes one bit depth for each component. */
ZOLF_API void JPXPaletteGetBitDepths(JPXPalette palette, uint32_t* depths);
/* A stream over the table, entry after entry, which the caller closes; its size in `size`. */
ZOLF_API KSStm JPXPaletteGetTable(JPXPalette palette, uint32_t* size);

ZOLF_END_DECLS

#endif /* ZOLF_CONTENT_IMAGES_H_ */
