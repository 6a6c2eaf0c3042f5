/* Printing documents: the print records a host fills in, and the entries that print a document
 * or page ranges as PostScript or Encapsulated PostScript, and list the resources pages use.
 * Every record begins with its size; the library reads an older, shorter record up to its size
 * and never writes into a caller's record, except where a field says so. */
#ifndef ZOLF_PRINT_H_
#define ZOLF_PRINT_H_

#include "zolf/base.h"
#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/file_sys_record.h"
#include "zolf/font.h"
#include "zolf/geometry.h"
#include "zolf/layer_context.h"
#include "zolf/stream.h"
#include "zolf/text.h"

ZOLF_BEGIN_DECLS

/* The sizes of the records as this library knows them. */
enum {
  kZolfPrintDocParamsSize = 248,
  kPDPrintParamsSize = 360,
  kPDPrintSettingsSize = 816,
  kFlattenerParamsSize = 56,
  kPDPrintPageLayoutSize = 120,
  kPDSeparationSpecSize = 352,
  kPDSeparationPlateSize = 72
};

/* The largest size a caller may give a print-parameter or settings record. */
enum { kPDPrintRecordMaxSize = 65536 };

/* The kinds of a page range: a positive first and last page (from 0) print that span. */
enum {
  kPDPrintAllPages = -3,
  kPDPrintEvenIndices = -4, /* pages 0, 2, 4, ... of the span */
  kPDPrintOddIndices = -5   /* pages 1, 3, 5, ... of the span */
};

typedef struct PDPrintPageRange {
  int32_t firstPage;
  int32_t lastPage;
  int32_t kind;
} PDPrintPageRange;

/* Print modes: what of a page prints. */
enum {
  kPDPrintDocument = 0,
  kPDPrintDocumentAndComments = 1,
  kPDPrintDocumentAndStamps = 2,
  kPDPrintFormFieldsOnly = 3
};

/* Output modes of the PostScript road. */
enum {
  kPDOutputPostScript = 0,
  kPDOutputEPS = 1,        /* one page */
  kPDOutputEPSPreview = 2, /* one page under a DOS EPS header with a TIFF preview */
  kPDOutputEPSPreview2 = 3
};

/* Font download modes. */
enum {
  kPDFontDownloadNone = 0,
  kPDFontDownloadOnce = 1,
  kPDFontDownloadStandard = 2,
  kPDFontDownloadPerPage = 3
};

/* The printer-marks switches. */
enum {
  kPDMarkColorBars = 0x1,
  kPDMarkRegistration = 0x2,
  kPDMarkBleed = 0x8,
  kPDMarkPageInfo = 0x10,
  kPDMarkCrop = 0x20
};

/* The tile-mark flags of a page layout. */
enum { kPDTileMarksWestern = 0x1, kPDTileMarksEastern = 0x2, kPDTileInfo = 0x4 };

/* The colour-management names the library knows. */
#define kPDPrintPrinterColorManagement "Printer/PostScript Color Management"
#define kPDPrintSameAsSource "Same As Source (No Color Management)"

/* The transparency flattener's parameters. */
typedef struct FlattenerParams {
  uint64_t size; /* 56 */
  uint32_t tilingMode;
  uint16_t textToOutlines;
  uint16_t flattenerSwitch1;
  uint16_t flattenerSwitch2;
  uint16_t strokesToOutlines;
  uint16_t clipComplexRegions; /* only 1 counts */
  float inResolution;          /* below 1: 150 */
  float exResolution;          /* below 1: 300 */
  float thirdResolution;       /* below 1: 800 */
  uint32_t tileSize;           /* points */
  uint32_t maxImageSize;       /* 10000 or less: 5243000 */
  uint32_t adaptiveThreshold;
  uint16_t preserveOverprint;
  uint8_t reserved[6];
} FlattenerParams;

/* The flattener's progress procedure: (done, total, percent, null, client data). A non-zero
 * answer asks the flattener to stop. */
typedef int16_t (*FlattenerProgressProc)(int32_t current, int32_t total, float percent,
                                         void* reserved, void* client_data);

/* The printer's page; lengths in points at 100 %. The tile fields (columns, rows, offsets, marks
   margin, rotation) are filled by the library: a job tiles on its own copy of the layout and
   writes the grid of the last page it tiled back here when it ends. */
typedef struct PDPrintPageLayout {
  int32_t tileOverlap;
  uint32_t tileMarkFlags;
  int32_t paperWidth;
  int32_t paperHeight;
  const char* firstName;
  const char* secondName;
  const char* thirdName;
  uint32_t tileColumns;
  uint32_t tileRows;
  int32_t tileXOffset;
  int32_t tileYOffset;
  int32_t printableWidth;
  int32_t printableHeight;
  uint32_t printableXOffset;
  uint32_t printableYOffset;
  uint32_t marksMargin;
  uint16_t tileRotation;
  KSText label;
  double pageScale; /* percent */
  double tileScale; /* 1.0 is 100 % */
  uint8_t reserved[16];
} PDPrintPageLayout;

/* One separation plate. */
typedef struct PDSeparationPlate {
  uint64_t size; /* 72 */
  KSAtom Colorant;
  uint8_t EmitState; /* 0 print, 1 skip, 2 convert to process */
  uint32_t wasPrinting;
  KSStm outputStream;
  float Frequency;
  float Angle;
  uint8_t InkType;
  int32_t Sequence;
  float Density;
  KSAtom Alias; /* 0xFFFFFFFF: none */
  uint8_t reserved[16];
} PDSeparationPlate;

/* Host or in-RIP separations. */
typedef struct PDSeparationSpec {
  uint64_t size; /* 352 */
  uint32_t psLevel;
  char colorManagementName[256];
  uint16_t inkListKind;
  uint32_t plateCount;
  PDSeparationPlate** plates;
  PDOCContext ocContext;
  uint16_t negative;
  uint16_t orientation;
  uint32_t marks;
  uint16_t marksValue;
  uint8_t reserved[46];
} PDSeparationSpec;

typedef struct PDPrintSettings {
  uint64_t size; /* 816 */
  PDPrintPageRange* ranges;
  int32_t numRanges;
  uint16_t shrinkToFit;
  uint16_t expandToFit;
  uint16_t rotateAndCenter;
  uint16_t printWhat;  /* print mode */
  uint16_t annotFlags; /* 1; bit 1 TrapNet, bit 2 PrinterMark annotations */
  uint16_t printPageContent;
  int32_t psLevel;     /* 2; 3 "Level3" */
  uint16_t outputMode; /* kPDOutputPostScript ... */
  uint16_t standardFontMode;
  uint16_t embeddedFontMode;
  uint16_t type1FontMode;
  uint16_t fourthFontMode;
  uint16_t trueTypeFontMode;
  uint16_t cidFontMode;
  uint16_t resourceMode;
  uint32_t vmThreshold;
  uint16_t keepMedia;
  uint16_t paperFromPage;
  uint16_t separations;
  uint16_t binaryOutput;
  uint16_t imageCompression;
  uint16_t trueTypeAsType42;
  float scale; /* percent */
  uint16_t halftone;
  uint16_t threadPrintPref;
  uint16_t center;
  uint16_t halftone2;
  KSFixedRect tilingBox; /* left, top, right, bottom */
  uint16_t alternativeNames;
  uint16_t eps;
  uint16_t reverse;
  KSFixedRect* pageRect;
  uint16_t clipPage;
  uint16_t transfer;
  uint16_t ucrBG1;
  uint16_t ucrBG2;
  uint16_t asianFontMode;
  uint16_t asianFontOverride;
  uint16_t noColorManagement;
  uint16_t duplex;
  uint16_t tilingMode;
  PDPrintPageLayout* pageLayout;
  uint16_t autoRotate;
  uint16_t colorManagementNameGiven;
  char colorManagementName[256];
  uint16_t saveVM;
  uint16_t blending;
  uint32_t overprintScope;
  uint16_t optimizeForSpeed;
  uint16_t phaserDocuPrint;
  uint32_t lineArtDPI;  /* 300 */
  uint32_t gradientDPI; /* 150 */
  uint32_t rasterVectorBalance;
  PDOCContext ocContext;
  uint16_t highQuality;
  uint16_t separationsInRIP;
  uint32_t marks; /* kPDMark* */
  uint16_t marksValue;
  uint16_t customProfile;
  char customProfileName[256];
  uint16_t customProfileOption1;
  uint16_t customProfileOption2;
  uint16_t countForms;
  FlattenerParams* flattenerParams;
  uint16_t negative;
  uint16_t orientation;
  uint32_t loopValue;
  uint16_t flatness;
  uint32_t trappingMode;
  uint16_t cidTrueTypeAsType2;
  int32_t marksStyle;
  float markLineWidth;
  uint16_t imageableArea;
  KSPathName marksFile; /* on the default file system */
  void* printInterface; /* filled by the library */
  uint16_t rgbGrayToBlack;
  uint8_t reserved[38];
} PDPrintSettings;

typedef struct PDPrintParams PDPrintParams;

typedef void (*PDPrintDocSetupProc)(PDPrintPageRange* ranges, int32_t count, KSStm stream);
typedef void (*PDPrintStreamProc)(KSStm stream, PDPrintParams* params);
typedef void (*PDPrintPageDoneProc)(int32_t page_index, PDPrintParams* params);
typedef void (*PDPrintPageCommentsProc)(KSStm stream, PDPage page, void* reserved);
typedef void (*PDPrintPageProc)(KSStm stream, PDPage page, PDPrintParams* params);
typedef void (*PDPrintClientDrawProc)(void* client_data, int32_t page_index, PDPage page,
                                      PDPrintParams* params);
typedef void (*PDPrintPageTrailerProc)(KSStm stream, PDPage page, uint16_t last_page);
typedef void (*PDPrintFontProc)(KSStm stream, PDFont font, PDPrintParams* params);
typedef void (*PDPrintResourceProc)(KSStm stream, KSAtom category, CosObj none, CosObj resource,
                                    PDPrintParams* params);
typedef uint16_t (*PDPrintCancelProc)(PDPrintParams* params);
typedef void (*PDPrintCancelledProc)(PDPrintParams* params);
typedef uint32_t (*PDPrintOutputProc)(const void* data, uint32_t count, PDPrintParams* params,
                                      PDPrintParams* params2);
typedef uint16_t (*PDPrintFontFilterProc)(PDFont font, PDPrintParams* params);
typedef uint16_t (*PDPrintOPIProc)(void* opi_record, KSStm stream, PDPrintParams* params);
typedef uint16_t (*PDPrintProgressProc)(int32_t current, int32_t total, float percent,
                                        const char* text, void* reserved, void* client_data);
typedef void (*PDPrintPaperSizeProc)(PDPrintParams* params, KSFixed* height, KSFixed* width);

/* A job for PDDocPrintPages. */
struct PDPrintParams {
  uint64_t size; /* 360 */
  PDDoc doc;
  PDPrintSettings* settings;
  PDPrintDocSetupProc docSetup;
  PDPrintStreamProc docSetup2;
  PDPrintPageDoneProc pageDone;
  PDPrintPageCommentsProc pageComments;
  PDPrintPageProc pageSetup;
  PDPrintPageProc pageSetup2;
  PDPrintPageProc pageSetup3;
  PDPrintClientDrawProc clientDraw;
  PDPrintPageTrailerProc pageTrailer;
  PDPrintStreamProc trailer;
  PDPrintFontProc fontBegin;
  PDPrintFontProc fontEnd;
  PDPrintResourceProc resourceBegin;
  PDPrintResourceProc resourceEnd;
  PDPrintCancelProc cancel;
  PDPrintCancelledProc cancelled;
  uint8_t reserved1[40];
  PDPrintOutputProc textOutput;   /* at byte 192 */
  PDPrintOutputProc binaryOutput; /* at byte 200 */
  PDPrintFontFilterProc fontFilter;
  PDPrintOPIProc opi;
  void* clientData;
  PDPrintProgressProc progress;
  void* progressData;
  PDSeparationSpec* separation;
  PDPrintPaperSizeProc paperSize;
  KSStm outputStream;
  uint8_t reserved2[88];
};

/* The printer features a PPD file may offer, null where not given. */
typedef struct PDPrintPPDFeatures {
  void* reserved; /* not read */
  KSText InputSlot;
  KSText OutputBin;
  KSText Duplex;
  KSText StapleLocation;
  KSText StapleX;
  KSText StapleY;
  KSText StapleOrientation;
  KSText StapleWhen;
} PDPrintPPDFeatures;

typedef KSBool (*ZolfPrintCancelProc)(PDDoc doc, void* cancel_data, void* reserved);

/* What an external print handler ("ExtPrint" 1) is told of a Windows job: its device mode, its
 * device context and its device name. */
typedef struct PDPrintProcInfo {
  void* devMode;
  void* deviceContext;
  const KSUTF16* deviceName;
} PDPrintProcInfo;
/* Answers true when it printed the job itself, which then goes no further. */
typedef KSBool (*ExtPrintHandlerProc)(PDDoc doc, PDPrintProcInfo* info, PDPrintSettings* settings,
                                      void* client_data);

/* A whole-document print job for ZolfPrintDoc. Fields after copyCount are read only when the
 * size exceeds their offset. */
typedef struct ZolfPrintDocParams {
  uint32_t size; /* 248 */
  uint16_t emitToPostScript;
  PDPrintSettings* settings;
  KSStm outputStream;
  uint16_t paperWidth;
  uint16_t paperHeight;
  int32_t fontNameCount;
  const char** fontNames;
  const char* docName;
  const char* outputFile;
  const char* deviceName;
  const char* driverName;
  const char* portName;
  void* devModeA;
  int32_t firstPage; /* from 0; negative with a negative last page: all pages */
  int32_t lastPage;
  uint16_t fit;
  uint32_t annots;
  int32_t psLevel; /* below 1: 2 */
  uint8_t reserved1[8];
  uint32_t copyCount; /* at byte 116 */
  uint16_t binaryOutput;
  uint16_t halftone;
  uint16_t reverse;
  uint32_t asianFont;
  uint32_t quality;
  uint16_t blending;
  ZolfPrintCancelProc cancelProc;
  void* cancelData;
  uint32_t pagesPrinted;   /* set by the Windows roads */
  const KSUTF16* docNameW; /* at byte 168 */
  const KSUTF16* outputFileW;
  const KSUTF16* deviceNameW;
  const KSUTF16* driverNameW;
  const KSUTF16* portNameW;
  void* devModeW;
  void* deviceContext; /* at byte 216 */
  void* options;       /* at byte 224 */
  PDPrintPPDFeatures* ppdFeatures;
  KSText ppdFile; /* at byte 240 */
} ZolfPrintDocParams;

/* Prints a document as its params say: as PostScript or EPS into the params' stream when
 * emitToPostScript is set, else to a Windows printer. Raises the PostScript road's error at once;
 * after printing, the first problem the document's error log holds, which on a printer comes
 * before the job's own failure; 0x40030028 when the document grants no printing. */
ZOLF_API void ZolfPrintDoc(PDDoc doc, ZolfPrintDocParams* params);

/* Runs a PostScript print job. Raises 0x40000003 for a record whose size is 0 or above 65536, or
 * without settings; 0x40030028 when the document grants no printing. Returns the number of pages
 * in the job's page list (of a job separated on the host, the pages printed), cancelled or not,
 * and 0 when the document or the list has no pages (settings without ranges print nothing; ranges
 * that select no page of the document print all of it, in order): never a sign of cancelling,
 * which the job's cancel procedure tells. */
ZOLF_API int32_t PDDocPrintPages(PDPrintParams* params);

/* Calls proc(resource, the null object, client_data) for each resource of a category that the
 * pages first to last (from 0) use, their visible annotations' appearances included, until proc
 * answers false. Category 0xFFFFFFFF reports every kind. */
ZOLF_API void PDDocEnumResources(PDDoc doc, int32_t first_page, int32_t last_page, KSAtom category,
                                 CosObjEnumProc proc, void* client_data);

/* A printer's device mode, laid out as the platform's (156 bytes 8-bit, 220 UTF-16); the driver's
 * private bytes (driverExtra of them) follow it. Its names are of the character type CHAR. */
#define ZOLF_DEVMODE_FIELDS(CHAR)                                                    \
  CHAR deviceName[32];                                                               \
  uint16_t specVersion;                                                              \
  uint16_t driverVersion;                                                            \
  uint16_t size; /* of the public part */                                            \
  uint16_t driverExtra;                                                              \
  uint32_t fields; /* kZolfDM* */                                                    \
  int16_t orientation;                                                               \
  int16_t paperSize;                                                                 \
  int16_t paperLength;                                                               \
  int16_t paperWidth;                                                                \
  int16_t scale; /* percent */                                                       \
  int16_t copies;                                                                    \
  int16_t defaultSource;                                                             \
  int16_t printQuality;                                                              \
  int16_t color;  /* 1 monochrome, 2 colour */                                       \
  int16_t duplex; /* 1 simplex, 2 long edge, 3 short edge */                         \
  int16_t yResolution;                                                               \
  int16_t ttOption; /* 1 bitmap, 2 download, 3 substitute, 4 download as outlines */ \
  int16_t collate;  /* 1 collated */                                                 \
  CHAR formName[32];                                                                 \
  uint16_t logPixels;                                                                \
  uint32_t bitsPerPel;                                                               \
  uint32_t pelsWidth;                                                                \
  uint32_t pelsHeight;                                                               \
  uint32_t nup;                                                                      \
  uint32_t displayFrequency;                                                         \
  uint32_t icmMethod;                                                                \
  uint32_t icmIntent;                                                                \
  uint32_t mediaType;                                                                \
  uint32_t ditherType;                                                               \
  uint32_t reserved1;                                                                \
  uint32_t reserved2;                                                                \
  uint32_t panningWidth;                                                             \
  uint32_t panningHeight;

typedef struct ZolfDevModeA {
  ZOLF_DEVMODE_FIELDS(char)
} ZolfDevModeA;

typedef struct ZolfDevModeW {
  ZOLF_DEVMODE_FIELDS(KSUTF16)
} ZolfDevModeW;

/* The device mode's field bits that say which fields hold a value. */
enum {
  kZolfDMOrientation = 0x1,
  kZolfDMPaperLength = 0x4, /* tenths of a millimetre */
  kZolfDMPaperWidth = 0x8,
  kZolfDMScale = 0x10,
  kZolfDMCopies = 0x100,
  kZolfDMColor = 0x800,
  kZolfDMDuplex = 0x1000,
  kZolfDMTTOption = 0x4000,
  kZolfDMCollate = 0x8000
};

/* A printer's names: four offsets in UTF-16 units from the block's start (driver, device, output,
 * then the default flag), the NUL-terminated names after them. */
typedef struct ZolfDevNames {
  uint16_t driverOffset;
  uint16_t deviceOffset;
  uint16_t outputOffset;
  uint16_t defaultFlag;
} ZolfDevNames;

/* A printer's device context: on this platform, a device that keeps its pages in memory. */
typedef struct _t_ZolfPrintDevice* ZolfPrintDevice;

/* Writes one EPS plate of the page's crop box for each plate of `spec` whose EmitState is 0, into
 * that plate's outputStream, named by its Colorant: the paint of that ink as gray. A plate whose
 * ink the page leaves unused is written all the same, a blank plate. A record of no plates writes
 * nothing and returns normally. Raises 0x40000003 for no record, a plate count without plates, a
 * missing plate or a plate to write without a stream, and the first failing plate's error. */
ZOLF_API void PDPageMakeSeparations(PDPage page, const PDSeparationSpec* spec);

/* The image to draw for an image XObject: when `printing`, the first of its "Alternates" marked
 * "DefaultForPrinting" (a stream with a name "Subtype"), with *unchanged set to 0; otherwise the
 * image itself, with *unchanged set to 1. `reserved` and `clientData` are passed on to a
 * replacement of this export's table entry, which takes over every call. */
ZOLF_API CosObj PDImageSelectAlternate(CosObj image, KSBool printing, int32_t reserved,
                                       KSBool* unchanged, void* clientData);

/* OPI records: what an image's or form's OPI dictionary says, as the OPI procedure of a print
 * job (PDPrintOPIProc) is given it. Lists hold their nodes in the reverse order of the
 * dictionary's arrays; the presence bits tell which keys were given. */
typedef struct OPIString {
  char* value;
  struct OPIString* next;
} OPIString;

typedef struct OPITag {
  int32_t number;
  OPIString* values;
  struct OPITag* next;
} OPITag;

typedef struct OPIInk {
  char* name;
  float tint;
  struct OPIInk* next;
} OPIInk;

enum { kOPIColorSpot = 0, kOPIColorProcess = 1, kOPIColorSeparation = 2, kOPIColorIntrinsic = 3 };
enum { kOPIInksRegistration = 0, kOPIInksFullColor = 1, kOPIInksMonochrome = 2 };

typedef struct OPI13Record {
  OPITag* tags;          /* 0x1 */
  float color[4];        /* 0x2 */
  char* colorName;       /* 0x2 */
  uint32_t colorType;    /* 0x4 */
  float cropFixed[4];    /* 0x8 */
  int32_t cropRect[4];   /* 0x10 */
  int32_t size[2];       /* width, height */
  uint32_t file[2];      /* 0x40: the PDFileSpec, as two 32-bit words */
  uint16_t* grayMap;     /* 0x80 */
  uint16_t grayMapCount; /* 2, 16 or 256 */
  char* id;              /* 0x100 */
  uint16_t overprint;    /* 0x200 */
  float position[8];     /* 0x400 */
  float resolution[2];   /* 0x800 */
  float tint;            /* 0x1000 */
  uint16_t transparency; /* 0x2000 */
  int32_t imageType[2];  /* 0x4000: samples per pixel, bits per sample */
  char* comments;        /* 0x8000 */
  uint32_t presence;
} OPI13Record;

typedef struct OPI20Record {
  float cropRect[4];                  /* 0x1: left, bottom, right, top */
  float size[2];                      /* 0x2 */
  uint32_t file[2];                   /* 0x4: the PDFileSpec, as two 32-bit words */
  uint32_t inksKind;                  /* 0x8 */
  OPIInk* inks;                       /* 0x8, monochrome only */
  uint16_t overprint;                 /* 0x10 */
  int32_t includedImageDimensions[2]; /* 0x20 */
  float includedImageQuality;         /* 0x40 */
  char* mainImage;                    /* 0x80 */
  OPITag* tags;                       /* 0x100 */
  uint32_t presence;
} OPI20Record;

typedef struct OPIRecord {
  uint32_t version; /* 0 OPI 1.3, 1 OPI 2.0 */
  void* record;     /* OPI13Record or OPI20Record */
} OPIRecord;

ZOLF_END_DECLS

#endif /* ZOLF_PRINT_H_ */
