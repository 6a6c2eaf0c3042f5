/* Watermarks and backgrounds: a page or a few lines of text placed on a range of pages, in front
 * of or behind their content, as content on a layer or as fixed-print Watermark annotations; the
 * page-range texts that hosts type; and virtual watermarks, drawn and printed but never saved.
 *
 * The entries that have no export are slots of the "RaroRudu" table; the prototypes below are
 * the types that hosts cast those slots to. */
#ifndef ZOLF_WATERMARK_H_
#define ZOLF_WATERMARK_H_

#include "zolf/annot.h"
#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/page.h"
#include "zolf/progress.h"
#include "zolf/text.h"

ZOLF_BEGIN_DECLS

/* Page numbers of a range: zero-based, or one of these. */
enum {
  kWatermarkLastPage = -2,
  kWatermarkFirstPage = -1,
  kWatermarkAllPages = -3, /* as a first or last page: the first page; as a selector: every page */
  kWatermarkEvenIndexes = -4, /* selector: the pages of even zero-based index (1st, 3rd, ...) */
  kWatermarkOddIndexes = -5   /* selector: the pages of odd zero-based index (2nd, 4th, ...) */
};

/* Alignment codes: left (top), centre, right (bottom), stretch to the available size. */
enum {
  kWatermarkAlignStart = 0,
  kWatermarkAlignCentre = 1,
  kWatermarkAlignEnd = 2,
  kWatermarkAlignStretch = 3
};

/* Where and how an addition is placed. Hosts fill every field. */
typedef struct _t_WatermarkParams {
  uint64_t size; /* sizeof(WatermarkParams); the text entries do nothing below 4 */
  int32_t firstPage;
  int32_t lastPage;
  int32_t pageSelector;
  KSBool fixedPrint; /* a fixed-print Watermark annotation on each page, not page content */
  KSBool onTop;      /* a watermark in front of the content; clear: a background behind it */
  KSBool showOnScreen;
  KSBool showOnPrint; /* also the layer's export state */
  uint16_t horizontalAlign;
  uint16_t verticalAlign;
  float horizontalOffset; /* points, or fractions of the available size */
  float verticalOffset;
  KSBool offsetsAreFractions;
  float scale;    /* 1 keeps the size; negative: that much of the page, proportions kept */
  float rotation; /* degrees counter-clockwise, used in whole degrees */
  float opacity;  /* 0 to 1 */
  KSProgressMonitor progressMonitor;
  void* progressClientData;
  KSCancelProc cancelProc;
  void* cancelClientData;
} WatermarkParams;

/* A colour: space 1 DeviceRGB, 2 DeviceCMYK, any other DeviceGray; components in 16.16 fixed. */
typedef struct _t_WatermarkColorValue {
  int16_t colorSpace;
  KSFixed value[4];
} WatermarkColorValue;

/* The text of a text addition. */
typedef struct _t_WatermarkTextParams {
  uint64_t size;      /* sizeof(WatermarkTextParams) */
  KSText text;        /* line breaks start new lines */
  uint16_t textAlign; /* of the lines among themselves: 0 left, 1 centre, 2 right */
  PDEFont font;       /* or NULL: the system font named next */
  KSAtom sysFontName;
  float fontSize; /* points; 0 or less shows no text */
  WatermarkColorValue color;
} WatermarkTextParams;

/* Adds `page`, of any document, to the pages of `doc`. Raises kErrNotPermitted when the page's
 * document refuses copying or `doc` refuses page changes. */
ZOLF_API void PDDocAddWatermarkFromPDPage(PDDoc doc, PDPage page, WatermarkParams* params);
/* Adds a text to the pages of `doc`. Raises kErrNotPermitted when `doc` refuses page changes. */
ZOLF_API void PDDocAddWatermarkFromText(PDDoc doc, WatermarkTextParams* textParams,
                                        WatermarkParams* params);

/* "RaroRudu" 296: the text addition; `formOut`, when given, receives the form XObject made. */
typedef void (*PDCDAddWatermarkFromTextGetFormProc)(PDDoc doc, WatermarkTextParams* textParams,
                                                    WatermarkParams* params, CosObj* formOut);

/* A page range {first, last, selector}, zero-based; a last page of -1 runs to the last page. */
typedef struct _t_WatermarkPageRange {
  int32_t firstPage;
  int32_t lastPage;
  int32_t pageSelector;
} WatermarkPageRange;

/* "RaroRudu" 408 and 409: the ranges of a text such as "1-3, 5; 8-" (pages counted from 1), each
 * with `selector`. The number of ranges; `ranges`, when given, receives them in a block that the
 * caller frees with KSfree (NULL for none). Raises kErrBadParameter for a malformed text or a page
 * past `pageCount`. */
typedef int32_t (*PDCDParsePageRangesTextProc)(KSText text, WatermarkPageRange** ranges,
                                               int32_t pageCount, int32_t selector);
typedef int32_t (*PDCDParsePageRangesProc)(const char* text, WatermarkPageRange** ranges,
                                           int32_t pageCount, int32_t selector);

/* Virtual watermarks. The adders answer a 16-bit id, or 0xFFFF when nothing was added. */
enum { kVirtualWatermarkNone = 0xFFFF };

/* Asked page by page whether a virtual watermark applies; called once with a NULL page when the
 * watermark goes, so that the client can let go of `clientData`. */
typedef KSBool (*PDVirtualWatermarkProc)(PDPage page, uint32_t id, CosObj annot, KSBool printing,
                                         void* clientData);

/* 495 to 504 of "RaroRudu". A virtual watermark applies to the pages of its range, whose ends may
 * come in either order: a negative first page lets every page in, a negative last page runs from
 * the first page on, and with both negative no page is in the range. */
typedef uint16_t (*PDDocAddVirtualWatermarkFromAnnotProc)(PDDoc doc, CosObj annot,
                                                          const WatermarkPageRange* range,
                                                          KSBool showOnScreen, KSBool showOnPrint,
                                                          PDVirtualWatermarkProc proc,
                                                          void* clientData);
typedef uint16_t (*PDDocAddVirtualWatermarkFromPageProc)(PDDoc doc, PDPage page,
                                                         WatermarkParams* params,
                                                         PDVirtualWatermarkProc proc,
                                                         void* clientData);
typedef uint16_t (*PDDocAddVirtualWatermarkFromTextProc)(PDDoc doc, WatermarkTextParams* textParams,
                                                         WatermarkParams* params,
                                                         PDVirtualWatermarkProc proc,
                                                         void* clientData);
typedef uint16_t (*PDDocAddVirtualWatermarkFromTextHighlightProc)(
    PDDoc doc, WatermarkTextParams* textParams, WatermarkParams* params,
    const WatermarkColorValue* highlight, PDVirtualWatermarkProc proc, void* clientData);
typedef KSBool (*PDDocRemoveVirtualWatermarkProc)(PDDoc doc, uint32_t id);
typedef void (*PDDocRemoveAllVirtualWatermarksProc)(PDDoc doc);
typedef KSBool (*PDDocHasUnplacedVirtualWatermarksProc)(PDDoc doc);
typedef CosObj (*PDDocGetVirtualWatermarkAnnotProc)(PDDoc doc, uint32_t id);
typedef int32_t (*PDPageGetNumAnnotsWithVirtualWatermarksProc)(PDPage page);
typedef PDAnnot (*PDPageGetAnnotWithVirtualWatermarksProc)(PDPage page, int32_t index);

ZOLF_END_DECLS

#endif /* ZOLF_WATERMARK_H_ */
