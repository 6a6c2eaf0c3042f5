// Drawing pages and forms: into memory, onto a surface, or into a port of the graphics library.
//
// Problems that a content can go on from are recorded in the document's error log, each kind once.
// An operator that fails is one of them: it costs only itself, and the rest of the content is
// drawn. Printing raises the first entry of the log at its end. An image whose data have not
// arrived yet is left out, and the rest of the page is drawn. A content whose data are damaged is
// drawn up to the damage; the drawing then raises kErrFileIO, and one that renders in passes logs
// it.
#ifndef ZOLF_DRAW_H_
#define ZOLF_DRAW_H_

#include "zolf/cabinet.h"
#include "zolf/layer_context.h"
#include "zolf/page.h"
#include "zolf/page_matrix.h"
#include "zolf/progress.h"

ZOLF_BEGIN_DECLS

// The comments give the boolean that stands for each flag in a cabinet of drawing parameters.
typedef uint32_t PDPageDrawFlags;
enum {
  kPDDrawErase = 0x1,                  // DoLazyErase: paint the page's background first
  kPDDrawBuildMask = 0x2,              // BuildMask
  kPDDrawDeferXObjects = 0x4,          // DeferXObjects
  kPDDrawEmitUnicode = 0x8,            // EmitUnicodeForVexelText
  kPDDrawPlainPageGroup = 0x10,        // the page's group is neither isolated nor knockout
  kPDDrawRaiseIfBusy = 0x20,           // RaiseIfBusy: do not wait for a file that is arriving
  kPDDrawAnnots = 0x40,                // UseAnnotFaces
  kPDDrawForPrinting = 0x80,           // IsPrinting
  kPDDrawOverprintPreview = 0x100,     // DisplayOverPrintPreview
  kPDDrawFormFieldsOnly = 0x200,       // FormFieldsOnly
  kPDDrawProgressiveImages = 0x400,    // ProgressiveImageDraw
  kPDDrawNoRetainedTree = 0x800,       // NoRetainedGOTree
  kPDDrawIgnorePageClip = 0x1000,      // IgnorePageClip
  kPDDrawTrapAnnots = 0x2000,          // UseTrapAnnots
  kPDDrawDirectlyImposed = 0x4000,     // DirectlyImposed: the page's group is isolated
  kPDDrawForPostScript = 0x8000,       // IsPSPrinting
  kPDDrawEmitPageGroup = 0x10000,      // EmitPageGroup
  kPDDrawPrinterMarkAnnots = 0x20000,  // UsePrinterMarkAnnots
  kPDDrawPassOPI = 0x40000,            // PassOPItoVexelPort
  kPDDrawPassMetadata = 0x80000,       // PassMetadatatoVexelPort
  kPDDrawPassLayers = 0x100000,        // PassOCtoVexelPort
  kPDDrawType1AsTrueType = 0x200000,   // EnableT1toTT
  kPDDrawTrueTypeAsSystem = 0x400000,  // EnableTTtoSys
  kPDDrawNoWorkingSpaces = 0x800000,   // DoNotSubstituteWorkingSpaces
  kPDDrawSwapComponents = 0x1000000,   // SwapComponents: B, G, R instead of R, G, B
  kPDDrawSuppressAlpha = 0x2000000,    // SuppressRasterAlpha
  kPDDrawSpacesForChange = 0x4000000,  // WorkingSpacesOnlyForChange
  kPDDrawStampAnnotsOnly = 0x8000000,  // UseStampAnnotsOnly
  kPDDrawReusableForms = 0x10000000,   // EmitEPSPaintForXObject
  kPDDrawOutputPreview = 0x20000000,   // DoingOutputPreview and EmitCosObjNumInMetadata
  kPDDrawProofing = 0x40000000         // Proofing
};
#define kPDDrawProofPaperWhite 0x80000000u  // ProofPaperWhite

typedef uint32_t PDSmoothFlags;
enum { kPDSmoothText = 0x1, kPDSmoothLineArt = 0x2, kPDSmoothImage = 0x4, kPDSmoothBicubic = 0x8 };

// --- Bounding boxes ---

// The bounds, within the crop box, of all that the contents paint; inverted if that is nothing.
ZOLF_API void PDPageGetBBox(PDPage page, KSFixedRect* box);
// The same for what shows in `layers` (null: the document's context); the crop box if nothing does.
ZOLF_API void PDPageGetVisibleBBox(PDPage page, PDOCContext layers, KSBool include_annots,
                                   KSFixedRect* box);

// --- Into memory ---

// Draws the part of device space that `destination` covers, rounded to whole pixels; `matrix` maps
// user space there. `update`, in user space, may be null. The bitmap is DeviceGray (1 or 8 bits),
// DeviceRGB or DeviceCMYK (8 bits). Its first row is that of the lowest y, and rows are padded to
// four bytes. Returns its size in bytes; with a null buffer it does nothing else. A smaller buffer,
// or another colour space or depth, raises kErrBadParameter, and a bitmap of 2 GiB or more
// kErrNumberOutOfRange.
ZOLF_API int32_t PDPageDrawContentsToMemory(PDPage page, PDPageDrawFlags flags,
                                            const KSFixedMatrix* matrix, const KSFixedRect* update,
                                            PDSmoothFlags smoothing, KSAtom color_space,
                                            int32_t bits_per_component,
                                            const KSFixedRect* destination, void* buffer,
                                            int32_t buffer_size, KSCancelProc cancel,
                                            void* cancel_data);

// --- Onto a surface ---

typedef enum PDSurfaceFormat {
  kPDSurfaceGray,
  kPDSurfaceRGB,
  kPDSurfaceBGR,
  kPDSurfaceIndexed
} PDSurfaceFormat;

// The display context: the host's pixels, a byte for each component, with (0, 0) at `pixels`.
typedef struct PDSurface {
  PDSurfaceFormat format;
  int32_t width, height;
  ptrdiff_t rowBytes;  // may be negative
  void* pixels;
  const uint8_t* palette;  // of an indexed surface: red, green and blue of 1 to 256 entries
  int32_t paletteEntries;
} PDSurface;

typedef struct PDPageDrawParams {
  uint32_t size;
  void* window;
  PDSurface* displayContext;
  KSFixedMatrix matrix;
  PDPageDrawFlags flags;
  KSFixedRect updateRect;  // in user space
  KSCancelProc cancelProc;
  void* cancelData;
  PDOCContext ocContext;  // null: the document's
} PDPageDrawParams;

// There are no windows: one that is not null raises kErrRasterPort, as does a surface that cannot
// be drawn on. Smoothing follows PDPrefSetAntialiasLevel. Without flags, the page is erased and has
// its annotations. The "Placed" forms need the permission to place the document.
ZOLF_API void PDPageDrawContentsToWindow(PDPage page, void* window, PDSurface* surface,
                                         KSBool ignored, const KSFixedMatrix* matrix,
                                         const KSFixedRect* update, KSCancelProc cancel,
                                         void* cancel_data);
// As PDPageDrawContentsToWindow, with the drawing flags given.
ZOLF_API void PDPageDrawContentsToWindowEx(PDPage page, void* window, PDSurface* surface,
                                           KSBool ignored, const KSFixedMatrix* matrix,
                                           PDPageDrawFlags flags, const KSFixedRect* update,
                                           KSCancelProc cancel, void* cancel_data);
// As PDPageDrawContentsToWindow, once the permission to place the document is checked.
ZOLF_API void PDPageDrawContentsPlacedToWindow(PDPage page, void* window, PDSurface* surface,
                                               KSBool ignored, const KSFixedMatrix* matrix,
                                               const KSFixedRect* update, KSCancelProc cancel,
                                               void* cancel_data);
// Draws the page as the record says; the call only reads it.
ZOLF_API void PDPageDrawContentsWithParams(PDPage page, const PDPageDrawParams* params);
// As PDPageDrawContentsWithParams, once the permission to place the document is checked.
ZOLF_API void PDPageDrawContentsPlacedWithParams(PDPage page, const PDPageDrawParams* params);
// Draw a content stream, such as a form, without its /Matrix. The update rectangle is ignored, and
// an error in the content raises kErrPageHasErrors.
ZOLF_API void PDDrawCosObjToWindow(CosObj content, void* window, PDSurface* surface, KSBool ignored,
                                   const KSFixedMatrix* matrix, const KSFixedRect* update,
                                   KSCancelProc cancel, void* cancel_data);
// As PDDrawCosObjToWindow, with the surface, matrix, flags, layers and cancelling of the record.
ZOLF_API void PDDrawCosObjWithParams(CosObj content, const PDPageDrawParams* params);
// Fills 768 bytes with an indexed surface's colours, then white. False for any other surface.
ZOLF_API KSBool PDPageGetPalette(PDPage ignored, const PDSurface* surface, uint8_t* palette);

// --- Into a port of the graphics library, which carries the matrix ---

typedef struct _t_VexelPort* VexelPort;
typedef const struct _t_VexelColorSpace* VexelColorSpace;
// Gives back a reference to a graphics-library colour space that the library handed out.
// Null does nothing.
ZOLF_API void VexelColorSpaceRelease(VexelColorSpace space);

// Needs the permission to place the document, as the next does. Adds kPDDrawEmitPageGroup to
// the flags and draws with the document's layers.
ZOLF_API void PDPageDrawContentsPlaced(PDPage page, VexelPort port, KSBool ignored,
                                       const void* unused, PDPageDrawFlags flags,
                                       const KSFixedRect* update, KSCancelProc cancel,
                                       void* cancel_data);
// As PDPageDrawContentsPlaced, with the flags as given and the layers of `layers` (null: the
// document's).
ZOLF_API void PDPageDrawContentsPlacedEx(PDPage page, VexelPort port, KSBool ignored,
                                         const void* unused, PDPageDrawFlags flags,
                                         const KSFixedRect* update, KSCancelProc cancel,
                                         void* cancel_data, PDOCContext layers);
// Needs the permission to print. Empties the error log, and afterwards raises its first entry.
// `ext_gstate`, which may be null, is applied before the contents.
ZOLF_API void PDPageDrawContentsForPrinting(PDPage page, VexelPort port, KSBool ignored,
                                            const void* unused, KSCab params,
                                            const KSFixedRect* update, KSCancelProc cancel,
                                            void* cancel_data, PDOCContext layers,
                                            const CosObj* ext_gstate);
// The contents alone, without erasing.
ZOLF_API void PDPageDrawContentsGx(PDPage page, VexelPort port, KSBool ignored,
                                   PDPageDrawFlags flags, const void* unused1, const void* unused2,
                                   const void* unused3, PDOCContext layers);

// --- Colour ---

// The space of the page's transparency group, which the page keeps, or null.
ZOLF_API VexelColorSpace PDPageGetBlendingColorSpace(PDPage page);

// An ink that printing a page takes.
typedef struct _t_PDPageInkRec {
  uint64_t size;
  KSAtom colorantName;
  KSBool isProcess;
  uint8_t emitState;  // kPDInkConvertToProcess prints a spot ink through the process inks
  uint8_t red, green, blue;
  float frequency;  // of the ink's halftone screen
  float angle;
  uint8_t inkType;  // for trapping
  uint8_t reserved[3];
  uint32_t order;      // of trapping
  float alternate[4];  // a spot's full tint in its alternate space
  float neutralDensity;
  KSAtom alias;  // the ink on whose plate this one prints, or KSAtomNull
} PDPageInkRec;
#define kPDInkConvertToProcess 2
// Returns whether to go on.
typedef KSBool (*PDPageEnumInksProc)(PDPageInkRec* ink, void* client_data);

// Reports cyan, magenta, yellow and black, then the page's spot colours, and if asked those of its
// OPI proxies.
ZOLF_API void PDPageEnumInks(PDPage page, PDPageEnumInksProc proc, void* client_data,
                             KSBool include_opi);
// The same with the process inks of DeviceGray, DeviceRGB or DeviceCMYK.
ZOLF_API void PDPageEnumInksEx(PDPage page, PDPageEnumInksProc proc, void* client_data,
                               KSBool include_opi, KSAtom process_space);

// Evaluates a function object (ISO 32000-1, 7.10). The arrays must be as long as it needs. Raises
// kErrBadFunction.
ZOLF_API void PDApplyFunction(CosObj function, const float* inputs, float* outputs);

ZOLF_END_DECLS

#endif  // ZOLF_DRAW_H_
