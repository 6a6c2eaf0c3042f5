/* The objects of editable page content: their handles, type codes, counts and tags, the records
 * that callers pass with their sizes, the page-editing preferences, and the deep copy of Cos
 * objects that carries page content between documents.
 *
 * Objects are counted. A Create function gives the caller one reference, which PDERelease gives
 * back; a Get function lends. Objects belong to the thread that made them. A function given a
 * handle of the wrong kind raises kErrPDEWrongType. */
#ifndef ZOLF_CONTENT_OBJECTS_H_
#define ZOLF_CONTENT_OBJECTS_H_

#include "zolf/base.h"
#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/geometry.h"
#include "zolf/stream.h"

ZOLF_BEGIN_DECLS

typedef struct _t_PDEObject* PDEObject;
typedef struct _t_PDEContent* PDEContent;
typedef struct _t_PDEElement* PDEElement;
typedef struct _t_PDEText* PDEText;
typedef struct _t_PDEPath* PDEPath;
typedef struct _t_PDEImage* PDEImage;
typedef struct _t_PDEForm* PDEForm;
typedef struct _t_PDEPS* PDEPS;
typedef struct _t_PDEXObject* PDEXObject;
typedef struct _t_PDEClip* PDEClip;
typedef struct _t_PDEFont* PDEFont;
typedef struct _t_PDEColorSpace* PDEColorSpace;
typedef struct _t_PDEExtGState* PDEExtGState;
typedef struct _t_PDEPlace* PDEPlace;
typedef struct _t_PDEContainer* PDEContainer;
typedef struct _t_PDSysFont* PDSysFont;
typedef struct _t_PDEPattern* PDEPattern;
typedef struct _t_PDEDeviceNColors* PDEDeviceNColors;
typedef struct _t_PDEShading* PDEShading;
typedef struct _t_PDEGroup* PDEGroup;
typedef struct _t_PDEUnknown* PDEUnknown;
typedef struct _t_PDEBeginContainer* PDEBeginContainer;
typedef struct _t_PDEEndContainer* PDEEndContainer;
typedef struct _t_PDEBeginGroup* PDEBeginGroup;
typedef struct _t_PDEEndGroup* PDEEndGroup;
typedef struct _t_PDEXGroup* PDEXGroup;
typedef struct _t_PDESoftMask* PDESoftMask;
typedef struct _t_PDSysEncoding* PDSysEncoding;
typedef struct _t_PDETextItem* PDETextItem;

/* What PDEObjectGetType answers. Codes 26 to 29 and 36 are not used. */
typedef int32_t PDEType;
enum {
  kPDEContent = 0,
  kPDEText = 1,
  kPDEPath = 2,
  kPDEImage = 3,
  kPDEForm = 4,
  kPDEPS = 5,
  kPDEXObject = 6,
  kPDEClip = 7,
  kPDEFont = 8,
  kPDEColorSpace = 9,
  kPDEExtGState = 10,
  kPDEPlace = 11,
  kPDEContainer = 12,
  kPDSysFont = 13,
  kPDEPattern = 14,
  kPDEDeviceNColors = 15,
  kPDEShading = 16,
  kPDEGroup = 17,
  kPDEUnknown = 18,
  kPDEBeginContainer = 19,
  kPDEEndContainer = 20,
  kPDEBeginGroup = 21,
  kPDEEndGroup = 22,
  kPDEXGroup = 23,
  kPDESoftMask = 24,
  kPDSysEncoding = 25,
  kPDETextItem = 30,
  kPDEImageFlate = 31,
  kPDEImageJPX = 32,
  kJPXColorSpace = 33,
  kJPXPalette = 34,
  kPDESVGContent = 35,
  kPDECosObj = 37,
  kPDELastType = 38 /* every valid code is below it */
};

/* Receives the object being dumped, or null for a line that continues it. */
typedef void (*PDEObjectDumpProc)(PDEObject obj, const char* text, void* client_data);

/* --- The records that callers pass with their sizes ---
 *
 * A record given with a size is read and written by the sized copy: the shorter of the two sizes
 * is copied, and the rest of a longer destination is zeroed, so that an older, shorter record reads
 * the fields it lacks as zero. */

typedef struct PDEColorValueRec {
  KSFixed color[7];
  PDEObject color_obj; /* a pattern or DeviceN colours, or null */
  PDEObject color_obj2;
} PDEColorValueRec;

typedef struct PDEColorSpec {
  PDEColorSpace space;
  PDEColorValueRec value;
} PDEColorSpec;

/* A dash: the phase, the number of lengths in use and up to 11 lengths. */
typedef struct PDEDash {
  KSFixed phase;
  int32_t count;
  KSFixed lengths[11];
} PDEDash;

/* The graphics state of a graphic element. Handles in it are lent. */
typedef struct PDEGraphicState {
  uint32_t was_set; /* kPDELineWidthWasSet and the others */
  PDEColorSpec fill;
  PDEColorSpec stroke;
  PDEDash dash;
  KSFixed line_width;
  KSFixed miter_limit;
  KSFixed flatness;
  int32_t line_cap;
  int32_t line_join;
  KSAtom rendering_intent;
  PDEExtGState ext_gstate;
  /* The soft-mask matrix of the last gs that brought a soft mask, identity by default: a b c d
   * here, h and v in the bytes of trailing_value. */
  KSFixed trailing[4];
  double trailing_value;
} PDEGraphicState;

enum {
  kPDELineWidthWasSet = 0x20,
  kPDEMiterLimitWasSet = 0x40,
  kPDEFlatnessWasSet = 0x80,
  kPDELineCapWasSet = 0x100,
  kPDELineJoinWasSet = 0x200,
  kPDERenderIntentWasSet = 0x400
};

/* The text state of a run. The default is {0, 0, 0, 0, 1.0, 100, 0}. */
typedef struct PDETextState {
  uint32_t flags;
  KSFixed char_spacing;
  KSFixed word_spacing;
  int32_t render_mode;
  KSFixed font_size;
  KSFixed h_scale; /* in percent */
  KSFixed text_rise;
} PDETextState;

/* A content's attributes: the metrics of a Type 3 glyph and the box and matrix of a form. */
typedef struct PDEContentAttrs {
  uint32_t flags; /* kPDEContentHasCacheDevice and the others */
  KSFixed glyph_metrics[6];
  int32_t reserved[3];
  KSFixedRect form_bbox;
  KSFixedMatrix form_matrix;
  uint8_t reserved_tail[8];
} PDEContentAttrs;

enum {
  kPDEContentHasCacheDevice = 1, /* d1's six operands */
  kPDEContentHasCharWidth = 2,   /* d0's two operands */
  kPDEContentHasFormMatrix = 4
};

typedef struct PDEImageAttrs {
  uint32_t flags; /* kPDEImageAttrXObject and the others */
  int32_t width;
  int32_t height;
  int32_t bits_per_component;
  KSFixed decode[8];
  KSAtom intent; /* KSAtomNull when the image names none */
} PDEImageAttrs;

enum {
  kPDEImageAttrXObject = 1,
  kPDEImageAttrIsMask = 2,
  kPDEImageAttrInterpolate = 4,
  kPDEImageAttrHasDecode = 8,
  kPDEImageAttrIsIndexed = 16,
  kPDEImageAttrMaskStream = 32,
  kPDEImageAttrMaskArray = 64
};

/* The filters of a stream, packed: the count, then 24 bytes for each filter. */
#pragma pack(push, 4)
typedef struct PDEFilterSpec {
  CosObj decode_parms;
  CosObj encode_parms; /* left null */
  KSAtom name;
  uint32_t unused;
} PDEFilterSpec;

typedef struct PDEFilterArray {
  int32_t count;
  PDEFilterSpec spec[1]; /* count entries; 4 + 24 x count bytes in all */
} PDEFilterArray;
#pragma pack(pop)

/* The parameters of the colour-space families. Those that begin with a size are passed so: a
 * 64-bit byte count that creation does not read and the read-back fills. */

/* Points to the family's record; for Pattern it is the underlying PDEColorSpace, or null. */
typedef struct PDEColorSpaceRecord {
  void* record;
} PDEColorSpaceRecord;

typedef struct PDECalGrayRecord {
  float white_point[3];
  float black_point[3];
  float gamma;
} PDECalGrayRecord;

typedef struct PDECalRGBRecord {
  float white_point[3];
  float black_point[3];
  float gamma[3];
  float matrix[9];
} PDECalRGBRecord;

typedef struct PDELabRecord {
  float white_point[3];
  float black_point[3];
  float range[4]; /* amin, amax, bmin, bmax */
} PDELabRecord;

typedef struct PDEICCBasedRecord {
  uint64_t size;
  KSStm profile;
  uint32_t num_comps;
  PDEColorSpace alternate; /* or null */
} PDEICCBasedRecord;

typedef struct PDEIndexedRecord {
  uint64_t size;
  PDEColorSpace base;
  uint16_t hival;
  const uint8_t* lookup;
  uint32_t lookup_length;
} PDEIndexedRecord;

typedef struct PDESeparationRecord {
  uint64_t size;
  KSAtom colorant;
  PDEColorSpace alternate;
  CosObj tint_transform;
} PDESeparationRecord;

typedef struct PDEDeviceNRecord {
  uint64_t size;
  KSAtom* colorants;
  uint32_t count;
  PDEColorSpace alternate;
  CosObj tint_transform;
} PDEDeviceNRecord;

/* --- Any object --- */

/* Adds a reference. Raises kErrPDEWrongType for null or what is not a page-content object. */
ZOLF_API void PDEAcquire(PDEObject obj);
/* Gives a reference back; the last one destroys the object. Null does nothing. */
ZOLF_API void PDERelease(PDEObject obj);
/* One of the PDEType codes. */
ZOLF_API PDEType PDEObjectGetType(PDEObject obj);
/* Appends a tag; the library never frees `value`. A null value removes the first tag of
 * `client_id` and `key` instead. Tags with one id and key may repeat, and the oldest is found. */
ZOLF_API void PDEAddTag(PDEObject obj, void* client_id, uint32_t key, void* value);
/* The value of the first tag of `client_id` and `key`, or null. */
ZOLF_API void* PDEGetTag(PDEObject obj, void* client_id, uint32_t key);
/* Removes the first tag of `client_id` and `key`, if there is one. */
ZOLF_API void PDERemoveTag(PDEObject obj, void* client_id, uint32_t key);
/* Describes the object to `proc`, line by line. A null `proc` hears nothing. */
ZOLF_API void PDEObjectDump(PDEObject obj, int32_t level, PDEObjectDumpProc proc,
                            void* client_data);
/* Describes every object that the documents open on this thread have made. */
ZOLF_API void PDELogDump(PDEObjectDumpProc proc, void* client_data);
/* The bounding box of any page-content object. Raises kErrBadParameter for a null `bbox`, and error
 * 0 for a kind of object that has no box. */
ZOLF_API void PDEFormGetBBox(PDEObject obj, KSFixedRect* bbox);

/* --- Documents --- */

/* Moves the objects that the document's page content made onto the thread's scratch document,
 * where they stay usable, and forgets what was written into the document. Null does nothing. */
ZOLF_API void PDEPurgeCache(PDDoc doc);
/* Saves the thread's scratch document to its temporary file, if there is one. */
ZOLF_API void PDEScratchDocCleanup(void);
/* Receives an interned attribute record: its bytes, its count and its size. */
typedef void (*PDEAttrEnumProc)(const void* data, uint32_t ref_count, uint32_t size,
                                void* client_data);
/* Calls `proc` for every attribute record interned on this thread, smaller and lower ones first. */
ZOLF_API void PDEAttrEnumTable(PDEAttrEnumProc proc, void* client_data);

/* --- Preferences --- */

/* Reads the preference "OptimizeForSpeed" (a KSBool) into `value`. False for any other key or a
 * null `value`. Never raises. */
ZOLF_API KSBool PDEPrefGet(KSAtom key, void* value);
/* Sets the preference "OptimizeForSpeed" for this thread from `value`. False for any other key or a
 * null `value`. Never raises. */
ZOLF_API KSBool PDEPrefSet(KSAtom key, const void* value);

/* --- Copying --- */

/* Copies `obj` and everything it refers to into `doc`, the copy indirect when `indirect` is true.
 * What a page-content object already stands for is copied once for each document, and objects
 * that refer to each other are copied once. The copy belongs to `doc`. */
ZOLF_API CosObj PDECosCopyRecursive(CosDoc doc, CosObj obj, KSBool indirect);

ZOLF_END_DECLS

#endif /* ZOLF_CONTENT_OBJECTS_H_ */
