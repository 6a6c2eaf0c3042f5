/* The display tree as a port outside the library sees it, and the interfaces through which such a
 * port is registered with the graphics library.
 *
 * A port receives opaque leaves and groups, one by one, in drawing order. Every record it is
 * handed, and every pointer in it, is valid for the length of the call only; a colour space
 * outlives the call only while the port holds it (retain and release). */
#ifndef ZOLF_DISPLAY_TREE_H_
#define ZOLF_DISPLAY_TREE_H_

#include "zolf/cos.h"

ZOLF_BEGIN_DECLS

typedef struct VexelMatrix {
  double a, b, c, d, e, f;
} VexelMatrix;

/* A curve takes three nodes of kVexelCurveTo: the two control points and the end point. */
enum { kVexelMoveTo = 0, kVexelLineTo = 1, kVexelCurveTo = 2, kVexelClosePath = 3 };
typedef struct VexelPathNode {
  int32_t kind;
  double x, y;
} VexelPathNode;

typedef struct VexelPath {
  const VexelPathNode* nodes;
  uint32_t count;
} VexelPath;

/* Caps and joins as PDF numbers them. */
typedef struct VexelStroke {
  double width;
  int32_t cap, join;
  double miterLimit;
  const float* dashes;
  uint32_t dashCount;
  double dashPhase;
} VexelStroke;

/* The families of colour spaces. */
enum {
  kVexelGray = 0,
  kVexelRGB = 1,
  kVexelCMYK = 2,
  kVexelLab = 3,
  kVexelSeparation = 4,
  kVexelDeviceN = 5,
  kVexelIndexed = 6
};
typedef const struct _t_VexelColorSpace* VexelColorSpace;
typedef const struct _t_VexelImage* VexelImage;
typedef const struct _t_VexelGlyphSource* VexelGlyphSource;

typedef struct VexelImageInfo {
  uint32_t size;
  int32_t width, height;
  int32_t bitsPerComponent;
  VexelColorSpace space;
  uint32_t rowBytes;
  /* True when the samples alone say what is drawn: a colour image without alpha, mask, colour
   * key, decode array or matte. */
  KSBool plain;
  KSBool interpolate;
} VexelImageInfo;

typedef struct VexelGlyph {
  uint32_t id;
  float x, y; /* the origin, in the space of the shape */
} VexelGlyph;

/* Glyph space to the space of the shape is `matrix` with each glyph's origin as its
 * translation. `unicodeCounts`, when not NULL, gives each glyph's share of `unicode`. */
typedef struct VexelTextRun {
  VexelGlyphSource source;
  VexelMatrix matrix;
  const VexelGlyph* glyphs;
  uint32_t glyphCount;
  KSBool vertical;
  const KSUTF16* unicode;
  uint32_t unicodeLength;
  const uint16_t* unicodeCounts;
} VexelTextRun;

enum { kVexelShapePath = 0, kVexelShapeText = 1, kVexelShapeImageArea = 2, kVexelShapeOther = 3 };
enum { kVexelPaintConstant = 0, kVexelPaintImage = 1, kVexelPaintOther = 2 };

typedef struct VexelLeafRec {
  uint32_t size;
  /* The port's matrix, and how many groups are open around the leaf. */
  VexelMatrix portMatrix;
  int32_t depth;
  int32_t shapeKind;
  int32_t paintKind;
  KSBool opaque;           /* no alpha, soft mask, blend mode or overprint to composite */
  KSBool invisible;        /* in no visible layer: text that is there only to be found */
  KSBool masked;           /* an image area with a mask of its own */
  VexelMatrix matrix;      /* the shape's space to the enclosing space */
  VexelMatrix paintMatrix; /* the image's space to the enclosing space */
  /* A path, or a text's outline when the text is stroked; otherwise empty. */
  VexelPath path;
  KSBool evenOdd;
  const VexelStroke* stroke; /* NULL: filled */
  const VexelTextRun* runs;
  uint32_t runCount;
  VexelColorSpace space; /* a constant paint's */
  const float* color;
  VexelImage image; /* an image paint's */
} VexelLeafRec;

typedef struct VexelGroupRec {
  uint32_t size;
  VexelMatrix portMatrix;
  int32_t depth; /* groups open around this one */
  VexelMatrix matrix;
  /* The clip as a path in the clip's space, when there is one; an empty clip path shows
   * nothing. */
  KSBool hasClip;
  VexelPath clip;
  KSBool clipEvenOdd;
  VexelMatrix clipMatrix;
} VexelGroupRec;

/* What the library answers about the tree's objects. */
typedef struct VexelDisplayTreeProcs {
  uint32_t size;
  int32_t (*spaceFamily)(VexelColorSpace space);
  int32_t (*spaceComponents)(VexelColorSpace space);
  KSBool (*spaceHasProfile)(VexelColorSpace space);
  KSBool (*spaceIsProcess)(VexelColorSpace space);
  VexelColorSpace (*spaceBase)(VexelColorSpace space); /* NULL when it has none */
  uint32_t (*spaceColorantCount)(VexelColorSpace space);
  const char* (*spaceColorant)(VexelColorSpace space, uint32_t index);
  /* The tint transform as a PDF function of `doc`; the null object when there is none or it
   * cannot be written. */
  CosObj (*spaceTintTransform)(VexelColorSpace space, CosDoc doc);
  void (*spaceRetain)(VexelColorSpace space);
  void (*spaceRelease)(VexelColorSpace space);

  KSBool (*imageGetInfo)(VexelImage image, VexelImageInfo* info);
  /* All rows, top to bottom, `rowBytes` each, into `buffer`; false when they cannot be read. */
  KSBool (*imageReadSamples)(VexelImage image, void* buffer, size_t size);

  /* No other source of the process has the same number. */
  uint64_t (*glyphSourceIdentity)(VexelGlyphSource source);
  KSBool (*glyphSourceHasProcedures)(VexelGlyphSource source);
  /* The glyph's outline (nonzero rule) in glyph space: the number of nodes, of which as many as
   * fit are copied to `nodes`. */
  uint32_t (*glyphOutline)(VexelGlyphSource source, uint32_t glyph, VexelPathNode* nodes,
                           uint32_t capacity);
  /* The ascent and descent, in thousandths of the em, that readers of the text take for a
   * standard font; false for other fonts. */
  KSBool (*glyphSourceMetrics)(VexelGlyphSource source, double* ascent, double* descent);
  /* A gray, RGB or CMYK space as an object of `doc`: a device space's name, else an indirect
   * array (CalGray, CalRGB, or ICCBased carrying its profile); null for other spaces. */
  CosObj (*spaceCosObject)(VexelColorSpace space, CosDoc doc);
  /* A new stream of `doc` whose data is the image's samples as its source file encodes them, with
   * the entries of `attributes` (a direct dictionary) and the encoding's Filter and DecodeParms;
   * the null object when the image has no such data, or its encoding cannot be copied. */
  CosObj (*imageEncodedStream)(VexelImage image, CosDoc doc, CosObj attributes);
} VexelDisplayTreeProcs;

/* A port of its own maker. `accepts` says whether it writes a leaf as it is; the graphics library
 * turns the others into leaves that it does write. */
typedef struct VexelPortProcs {
  uint32_t size;
  KSBool (*accepts)(void* port, const VexelLeafRec* leaf);
  /* False when nothing in the group could show; its content and end are then skipped. */
  KSBool (*beginGroup)(void* port, const VexelGroupRec* group);
  void (*endGroup)(void* port);
  void (*draw)(void* port, const VexelLeafRec* leaf);
  /* Optional, where `size` reaches them: a marked-content sequence around what is drawn until
   * its end. `properties` is a dictionary of the document drawn, or the null object; with
   * `isInline` it has no place in the document, lives until the port is released, and is written
   * in the content itself. An XObject's membership in optional content comes as the tag "OC"
   * with that membership. */
  void (*beginMarked)(void* port, const char* tag, CosObj properties, KSBool isInline);
  void (*endMarked)(void* port);
} VexelPortProcs;

/* The base-library client handed to a port library's start entry: where it registers its
 * interfaces, and the answers about the tree. */
typedef struct VexelClientRec {
  uint32_t size;
  KSBool (*registerInterface)(const char* name, const void* procs);
  void (*unregisterInterface)(const char* name);
  const VexelDisplayTreeProcs* displayTree;
} VexelClientRec;

/* "VexelPlexanResourcesInterface": what the pages of one run share (fonts). `record` is the
 * 160-byte resources record, `extra` the small record {document, 1, 1}. */
typedef struct VexelPlexanResourcesProcs {
  uint32_t size;
  void* (*NewPlexanResourcesV3)(const void* record, const void* extra);
  /* Completes what the pages share; call it once, after the last page. */
  void (*Commit)(void* resources);
  void (*Release)(void* resources);
} VexelPlexanResourcesProcs;

/* "VexelPDFNewPortInterface": a port that writes what it receives as the content of `page` (a
 * page dictionary of the resources' document). */
typedef struct VexelPDFNewPortProcs {
  uint32_t size;
  void* (*NewPort)(void* resources, CosObj page, const VexelPortProcs** procs);
  /* Makes the page's /Contents and /Resources what was drawn; once, at the end. */
  void (*WritePage)(void* port);
  void (*ReleasePort)(void* port);
} VexelPDFNewPortProcs;

/* The port library's start entry, "PlexanInitialize": `client` is a VexelClientRec, `record` the
 * record of ten function tables and their versions. Non-zero on success. */
typedef uint32_t (*PlexanInitializeProc)(void* client, void* record);

ZOLF_END_DECLS

#endif /* ZOLF_DISPLAY_TREE_H_ */
