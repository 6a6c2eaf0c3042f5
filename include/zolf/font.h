// The fonts of a document: their names, encodings, widths and metrics, and the text behind their
// codes. A font belongs to its document, and is valid until that closes.
#ifndef ZOLF_FONT_H_
#define ZOLF_FONT_H_

#include "zolf/base.h"
#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/geometry.h"
#include "zolf/progress.h"
#include "zolf/text.h"

ZOLF_BEGIN_DECLS

typedef struct _t_PDFont* PDFont;

typedef uint16_t PDCharSet;
enum { kPDUnknownCharSet = 0, kPDStandardRomanCharSet = 1, kPDExpertCharSet = 2 };

// An encoding index of kPDFirstDocumentEncoding or more stands for an encoding of the document.
enum {
  kPDBuiltInEncoding = -1,  // the font program's own
  kPDMacRomanEncoding = 0,
  kPDMacExpertEncoding = 1,
  kPDWinAnsiEncoding = 2,
  kPDStandardEncoding = 3,
  kPDDocEncoding = 4,
  kPDFirstDocumentEncoding = 5
};

// The flags of a font descriptor (ISO 32000-1, 9.8.2).
enum {
  kPDFontFixedPitch = 0x1,
  kPDFontSerif = 0x2,
  kPDFontSymbolic = 0x4,
  kPDFontScript = 0x8,
  kPDFontNonsymbolic = 0x20,
  kPDFontItalic = 0x40,
  kPDFontAllCap = 0x10000,
  kPDFontSmallCap = 0x20000,
  kPDFontForceBold = 0x40000
};

// What a font descriptor says, in thousandths of the font size.
typedef struct PDFontMetricsRec {
  int32_t flags;
  KSFixedRect fontBBox;
  int16_t missingWidth, stemV, stemH, capHeight, xHeight, ascent, descent, leading;
  int16_t maxWidth, avgWidth;
  int16_t italicAngle;  // in degrees
  uint8_t style[6];     // the start of the Panose string
  int16_t baselineOffset;
  int16_t reserved;
} PDFontMetricsRec;

// Bits of PDFontGetRealizedFlags.
enum {
  kPDFontIsRealized = 0x1,
  kPDFontIsMissing = 0x2,  // every character is drawn as a bullet
  kPDFontIsSynthesized = 0x4,
  kPDFontUsesFallback = 0x8
};

typedef struct PDFontEnumInfo {
  uint32_t reserved;
  uint32_t isFormDefault;  // 1 for a font among the form's default resources
} PDFontEnumInfo;

// Returns whether to go on. `info` may be NULL.
typedef KSBool (*PDFontEnumProc)(PDFont font, PDFontEnumInfo* info, void* client_data);

// Finding fonts.

// The font of a font dictionary; NULL when its Cos document belongs to no PDDoc. Raises
// kErrBadFont.
ZOLF_API PDFont PDFontFromCosObj(CosObj font_dict);
// Reports each font that the pages use, once. Raises kErrBadParameter for a bad range.
ZOLF_API void PDDocEnumFonts(PDDoc doc, int32_t first_page, int32_t last_page, PDFontEnumProc proc,
                             void* client_data, KSProgressMonitor monitor, void* monitor_data);
// Reports the fonts that have been used so far, but not the descendants of Type 0 fonts.
ZOLF_API void PDDocEnumLoadedFonts(PDDoc doc, PDFontEnumProc proc, void* client_data);

// What a font is.

ZOLF_API CosObj PDFontGetCosObj(PDFont font);
// Copies as much of the name as fits, with any subset tag, and returns its full length.
ZOLF_API int32_t PDFontGetName(PDFont font, char* buffer, int32_t size);
// Sets `name` to the font's name, without a subset tag when `strip_subset_tag` is set.
ZOLF_API void PDFontGetKSTextName(PDFont font, KSBool strip_subset_tag, KSText name);
// The /Subtype, such as Type1 or Type0.
ZOLF_API KSAtom PDFontGetSubtype(PDFont font);
// Whether the font has the standard Roman or the expert character set, or neither.
ZOLF_API PDCharSet PDFontGetCharSet(PDFont font);
// Whether the file carries the font's program.
ZOLF_API KSBool PDFontIsEmbedded(PDFont font);
// The first descendant. Raises kErrBadParameter unless the font is of Type 0.
ZOLF_API PDFont PDFontGetDescendantInt(PDFont font);
// "Registry-Ordering" of a CID font, or of a Type 0 font's descendant; "Unknown" without one.
ZOLF_API KSAtom PDFontGetCIDSystemInfo(PDFont font);
// The supplement of the same record, or 0.
ZOLF_API int32_t PDFontGetCIDSystemSupplement(PDFont font);

// How a font was last drawn; nothing is set before that.

// The bits below that the last drawing set.
ZOLF_API uint32_t PDFontGetRealizedFlags(PDFont font);
// Whether the font's program was taken from the file when it was last drawn.
ZOLF_API KSBool PDFontWasExtracted(PDFont font);
// Whether another font stood in for it when it was last drawn.
ZOLF_API KSBool PDFontWasFauxed(PDFont font);

// Encodings.

ZOLF_API int32_t PDFontGetEncodingIndex(PDFont font);
// NULL unless the font's /Encoding is a name.
ZOLF_API const char* PDFontGetEncodingName(PDFont font);
// 256 glyph names, or NULL for kPDBuiltInEncoding. An entry is NULL where the code has no name of
// its own; for printable ASCII codes that mostly stands for the ASCII glyph. Release the array.
ZOLF_API const char* const* PDFontAcquireEncodingArray(PDFont font);
// Releases what PDFontAcquireEncodingArray gave; NULL is ignored.
ZOLF_API void PDFontEncodingArrayRelease(const char* const* array);
// 256 host codes (0xFFFF for none), or NULL for kPDBuiltInEncoding. Release the table.
ZOLF_API const uint16_t* PDFontAcquireXlateTable(PDFont font);
// Releases what PDFontAcquireXlateTable gave; NULL is ignored.
ZOLF_API void PDFontXlateTableRelease(const uint16_t* table);
// The glyph names of PDFDocEncoding, in the form of PDFontAcquireEncodingArray. Borrowed.
ZOLF_API const char* const* PDGetPDFDocEncoding(void);

// Metrics.

// Clears `size` bytes and fills as many as the record has. Raises kErrBadFont for a font that has
// no descriptor and is not a standard font.
ZOLF_API void PDFontGetMetrics(PDFont font, PDFontMetricsRec* metrics, size_t size);
// Writes all but the box and the style to the font descriptor. Raises kErrBadParameter for a short
// record or a Type 3 font.
ZOLF_API void PDFontSetMetrics(PDFont font, const PDFontMetricsRec* metrics, size_t size);
// In thousandths of the font size.
ZOLF_API void PDFontGetBBox(PDFont font, KSFixedRect* box);
// Raises kErrBadParameter unless the font is of Type 3.
ZOLF_API void PDFontGetFontMatrix(PDFont font, KSFixedMatrix* matrix);
// Fills 256 widths by code, in thousandths of the font size.
ZOLF_API void PDFontGetWidths(PDFont font, uint16_t* widths);

// Translation. With a NULL `out`, the functions that take a size return the bytes needed.

// To big-endian UTF-16. Returns the bytes written; through a ToUnicode CMap, the negated bytes
// needed when they do not fit.
ZOLF_API int32_t PDFontXlateToUCS(PDFont font, const uint8_t* codes, int32_t length, uint8_t* out,
                                  int32_t out_size);
// To the host encoding.
ZOLF_API int32_t PDFontXlateToHost(PDFont font, const uint8_t* codes, int32_t length, uint8_t* out,
                                   int32_t out_size);
// Gives each one-byte code its host code, or a space. False for kPDBuiltInEncoding.
ZOLF_API KSBool PDFontXlateString(PDFont font, const uint8_t* codes, uint8_t* out, int32_t length);
// Rearranges 256 widths by code into 256 widths by host code.
ZOLF_API void PDFontXlateWidths(PDFont font, const uint16_t* by_code, uint16_t* by_host_code);

// Kept for hosts that link to it, like the functions of zolf/inert.h. It returns NULL.
ZOLF_API void* PDFontDownloadContextCreate(void);

ZOLF_END_DECLS

#endif  // ZOLF_FONT_H_
