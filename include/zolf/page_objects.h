// A read-only walk over the objects of a page, a form or a Type 3 glyph, in drawing order.
//
// An object is valid only during the call that it is passed to. A null one raises kErrBadParameter,
// and one of the wrong kind kErrInternal.
#ifndef ZOLF_PAGE_OBJECTS_H_
#define ZOLF_PAGE_OBJECTS_H_

#include "zolf/draw.h"
#include "zolf/font.h"

ZOLF_BEGIN_DECLS

typedef const struct _t_PDGraphic* PDGraphic;
typedef PDGraphic PDInlineImage;
typedef PDGraphic PDXObject;
typedef PDXObject PDForm;
typedef PDXObject PDImage;
typedef PDGraphic PDCharProc;

typedef enum PDMarkEvent {
  kPDMarkBegin,
  kPDMarkBeginWithProperties,
  kPDMarkEnd,
  kPDMarkPoint,
  kPDMarkPointWithProperties
} PDMarkEvent;

// Each procedure may be null, and returns whether to go on. Those beyond `size` are not used.
typedef struct PDGraphicEnumMonitor {
  size_t size;
  // For every object drawn: text, a path, an inline image or an image XObject. The accessors of
  // the wrong kind raise kErrInternal, which tells the kinds apart.
  KSBool (*Element)(PDGraphic element, void* client_data);
  void* reserved1[8];
  KSBool (*Mark)(PDMarkEvent event, KSAtom tag, CosObj properties, void* client_data);
  void* reserved2;
  // For every Do, before what it draws. `reserved` is null.
  KSBool (*XObjectUse)(KSAtom name, CosObj xobject, const KSFixedMatrix* matrix, void* reserved,
                       void* client_data);
} PDGraphicEnumMonitor;

typedef struct PDGraphicEnumParams {
  size_t size;
  PDOCContext ocContext;  // null shows every layer
  PDPageDrawFlags flags;
  const PDGraphicEnumMonitor* monitor;
  void* clientData;
} PDGraphicEnumParams;

// The visible contents, with what is inside their forms, and then the annotations. Returns 0.
ZOLF_API int32_t PDPageEnumContents(PDPage page, const PDGraphicEnumMonitor* monitor,
                                    void* client_data);
// What a form paints, with what is inside the forms that it draws.
ZOLF_API void PDFormEnumPaintProc(PDForm form, const PDGraphicEnumMonitor* monitor,
                                  void* client_data);
// The same, with the layers, flags, monitor and client data of the record.
ZOLF_API void PDFormEnumPaintProcWithParams(PDForm form, const PDGraphicEnumParams* params);
// What a glyph procedure of a Type 3 font paints.
ZOLF_API void PDCharProcEnum(PDCharProc glyph, const PDGraphicEnumMonitor* monitor,
                             void* client_data);
// The same, with the layers, flags, monitor and client data of the record.
ZOLF_API void PDCharProcEnumWithParams(PDCharProc glyph, const PDGraphicEnumParams* params);

// Returns whether to go on.
typedef KSBool (*PDCharProcEnumProc)(const char* name, PDCharProc glyph, void* client_data);
// The glyph procedures of a Type 3 font.
ZOLF_API void PDFontEnumCharProcs(PDFont font, PDCharProcEnumProc proc, void* client_data);
// The glyph procedure's stream.
ZOLF_API CosObj PDCharProcGetCosObj(PDCharProc glyph);

// --- Any object ---

enum { kPDGraphicMostDashes = 10 };

typedef struct PDGraphicState {
  KSFixedMatrix ctm;
  KSFixed fillColor[4], strokeColor[4];
  KSAtom fillColorSpace, strokeColorSpace;  // the families
  KSFixed flatness;
  int32_t lineCap;
  KSFixed dashPhase;
  int32_t dashCount;  // may be more than `dashes` holds
  KSFixed dashes[kPDGraphicMostDashes];
  int32_t lineJoin;
  KSFixed lineWidth, miterLimit;
} PDGraphicState;

// The object's bounding box, in the page's space; inverted for an XObject or a glyph procedure.
ZOLF_API void PDGraphicGetBBox(PDGraphic graphic, KSFixedRect* box);
// The current transformation matrix at the object.
ZOLF_API void PDGraphicGetCurrentMatrix(PDGraphic graphic, KSFixedMatrix* matrix);
// Copies the graphics state at the object; a `size` below the record's raises kErrBadParameter.
ZOLF_API void PDGraphicGetState(PDGraphic graphic, PDGraphicState* state, int32_t size);

// --- XObjects ---

// The /Subtype, such as Image or Form, or KSAtomNull.
ZOLF_API KSAtom PDXObjectGetSubtype(PDXObject xobject);
// The XObject's stream.
ZOLF_API CosObj PDXObjectGetCosObj(PDXObject xobject);
// As it is stored.
ZOLF_API int32_t PDXObjectGetDataLength(PDXObject xobject);
typedef KSBool (*PDGetDataProc)(const char* data, uint32_t count, void* client_data);
// Hands over all the decoded data, at most 1024 bytes at a time, whatever the procedure answers.
ZOLF_API void PDXObjectGetData(PDXObject xobject, PDGetDataProc proc, void* client_data);
// Returns whether to go on.
typedef KSBool (*PDXObjectFilterEnumProc)(const char* filter, CosObj params, void* client_data);
// Reports each filter of the stream with its parameters, in order.
ZOLF_API void PDXObjectEnumFilters(PDXObject xobject, PDXObjectFilterEnumProc proc,
                                   void* client_data);

// The form's /BBox.
ZOLF_API void PDFormGetBBox(PDForm form, KSFixedRect* box);
// The form's /Matrix, or the identity.
ZOLF_API void PDFormGetMatrix(PDForm form, KSFixedMatrix* matrix);
// The /FormType, which is 1 when absent.
ZOLF_API int32_t PDFormGetFormType(PDForm form);
// The /XUID, or null.
ZOLF_API CosObj PDFormGetXUIDCosObj(PDForm form);

// --- Images ---

typedef struct PDImageAttrs {
  int32_t width, height, bitsPerComponent;
  KSBool imageMask, interpolate;
  int32_t hasDecode;
  KSFixed decode[8];
  KSAtom colorSpaceName;
  int32_t isIndexed, hival;
  CosObj colorSpace;
  int32_t dataLength;  // decoded; 0 unless there are 1, 2, 4 or 8 bits to a component
  int32_t components;
} PDImageAttrs;
typedef PDImageAttrs PDInlineImageAttrs;

// Fills the first `size` bytes of an image XObject's attributes, and returns the length of its
// data. The record may end before `components`.
ZOLF_API int32_t PDImageGetAttrs(PDImage image, PDImageAttrs* attrs, int32_t size);
// The same for an inline image.
ZOLF_API int32_t PDInlineImageGetAttrs(PDInlineImage image, PDInlineImageAttrs* attrs,
                                       int32_t size);
// The table of an indexed image's colours. Raises kErrBadParameter when the buffer is too small,
// or the image is not indexed. Without a buffer, it gives a table that is a string in place.
ZOLF_API const uint8_t* PDImageColorSpaceGetIndexLookup(PDImage image, uint8_t* buffer,
                                                        int32_t size);
// Copies the table of an indexed inline image's colours. Raises kErrBadParameter without a
// buffer, when the buffer is too small, or when the image is not indexed.
ZOLF_API void PDInlineImageColorSpaceGetIndexLookup(PDInlineImage image, uint8_t* buffer,
                                                    int32_t size);
// Copies the decoded data, and returns its length.
ZOLF_API int32_t PDInlineImageGetData(PDInlineImage image, uint8_t* buffer, int32_t size);

ZOLF_END_DECLS

#endif  // ZOLF_PAGE_OBJECTS_H_
