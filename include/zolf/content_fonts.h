/* Fonts of editable page content, made from installed fonts or read from documents.
 *
 * A font made here owes its widths, ToUnicode map and program until they are written, at once or
 * by the create-now operations after the content that shows it was written. Fonts made or found
 * by Create functions carry one reference for the caller, given back with PDERelease. */
#ifndef ZOLF_CONTENT_FONTS_H_
#define ZOLF_CONTENT_FONTS_H_

#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/content_text.h"
#include "zolf/cos.h"
#include "zolf/sys_font.h"

ZOLF_BEGIN_DECLS

/* Creation flags. */
enum {
  kPDEFontCreateEmbedded = 0x1,
  kPDEFontCreateSubset = 0x2,
  kPDEFontCreateNotEmbedded = 0x4,
  kPDEFontCreateGlyphIDs = 0x8,
  kPDEFontDeferWidths = 0x10,
  kPDEFontCreateIdentity = 0x20,
  kPDEFontCreateToUnicode = 0x40
};

/* What a font still owes (PDEFontGetCreateNeedFlags). */
enum { kPDEFontNeedWidths = 0x10000, kPDEFontNeedToUnicode = 0x20000, kPDEFontNeedEmbed = 0x40000 };

/* A font of `sysFont` in `sysEnc`, written into `cosDoc` (NULL: the thread's scratch document)
 * under `name` (KSAtomNull: the system font's name). Raises 0x40000003 for flags or a pair that
 * cannot make a font, 0x40100002 for objects of the wrong type. */
ZOLF_API PDEFont PDEFontCreateFromSysFontAndEncodingInCosDoc(PDSysFont sysFont,
                                                             PDSysEncoding sysEnc, KSAtom name,
                                                             uint32_t createFlags, CosDoc cosDoc);
ZOLF_API PDEFont PDEFontCreateFromSysFontAndEncoding(PDSysFont sysFont, PDSysEncoding sysEnc,
                                                     KSAtom name, uint32_t createFlags);
/* As above, in the encoding the font and the flags call for: Identity-H (or -V) for identity
 * codes, the face's default CMap for CJK faces, else WinAnsiEncoding or the font's own. */
ZOLF_API PDEFont PDEFontCreateFromSysFontExInCosDoc(PDSysFont sysFont, uint32_t createFlags,
                                                    KSAtom name, const KSFixed* designVector,
                                                    CosDoc cosDoc);
ZOLF_API PDEFont PDEFontCreateFromSysFontEx(PDSysFont sysFont, uint32_t createFlags, KSAtom name,
                                            const KSFixed* designVector);
ZOLF_API PDEFont PDEFontCreateFromSysFontInCosDoc(PDSysFont sysFont, uint32_t createFlags,
                                                  CosDoc cosDoc);
ZOLF_API PDEFont PDEFontCreateFromSysFont(PDSysFont sysFont, uint32_t createFlags);
/* What PDEFontCreateFromSysFontWithParams reads: at most 40 bytes, and no more than `size` says
 * (the fields beyond it read as 0). */
typedef struct PDEFontCreateFromSysFontParams {
  uint32_t size;
  uint32_t flags;
  KSAtom name; /* KSAtomNull: the system font's name */
  uint8_t reserved[12];
  int32_t codePage; /* 0: none */
  KSAtom cmapName;  /* 0 or KSAtomNull: none */
  CosDoc cosDoc;    /* NULL: the thread's scratch document */
} PDEFontCreateFromSysFontParams;
/* A font of `sysFont` in the record's code page, else its CMap, else the face's own encoding. */
ZOLF_API PDEFont PDEFontCreateFromSysFontWithParams(PDSysFont sysFont,
                                                    const PDEFontCreateFromSysFontParams* params);
/* The font of a font dictionary, with one reference for the caller. */
ZOLF_API PDEFont PDEFontCreateFromCosObj(const CosObj* fontDict);

/* What PDEFontCreateWithParams writes into a font dictionary, exactly. */
typedef struct PDEFontCreateParams {
  PDEFontAttrs* attrs; /* name, type, encoding (the CMap of a Type 0 font), flags, box, metrics */
  uint32_t attrsSize;
  int32_t firstChar;
  int32_t lastChar;
  int16_t* widths;       /* lastChar - firstChar + 1 widths, or null */
  const char** encoding; /* 256 glyph names, null where there is no difference; or null */
  KSAtom encodingName;   /* the base encoding, or KSAtomNull */
  KSStm fontStm;         /* the program, or null */
  uint32_t length1, length2, length3;
  uint16_t hasDW;
  int32_t dw;
  CosObj w;
  uint16_t hasDW2;
  int32_t dw2[2];
  CosObj w2;
  int32_t toUnicodeLen;
  KSStm toUnicodeStm;
  KSStm cidToGidMapStm;
  uint8_t* panose; /* 12 bytes, or null */
  CosObj fd;
  KSStm cidSetStm;
  uint32_t flags; /* 0x1: a program is given; 0x8: no Widths; 0x100: the program is OpenType */
  uint64_t reserved;
  KSAtom programKind; /* Type1, MMType1 or TrueType for a Type 0 font's program; else 0 */
} PDEFontCreateParams;

/* A font of the parameters, written into `cosDoc` (NULL: the scratch document), with no system
 * font. Raises 0x40000003 for a Type 0 font without an encoding, or flags that are not exactly one
 * of symbolic (4) and non-symbolic (32). */
ZOLF_API PDEFont PDEFontCreateWithParamsInCosDoc(const PDEFontCreateParams* params, CosDoc cosDoc);
ZOLF_API PDEFont PDEFontCreateWithParams(const PDEFontCreateParams* params);
ZOLF_API PDEFont PDEFontCreateInCosDoc(const PDEFontAttrs* attrs, uint32_t attrsSize,
                                       int32_t firstChar, int32_t lastChar, int16_t* widths,
                                       const char** encoding, KSAtom encodingName, KSStm fontStm,
                                       uint32_t length1, uint32_t length2, uint32_t length3,
                                       CosDoc cosDoc);
ZOLF_API PDEFont PDEFontCreate(const PDEFontAttrs* attrs, uint32_t attrsSize, int32_t firstChar,
                               int32_t lastChar, int16_t* widths, const char** encoding,
                               KSAtom encodingName, KSStm fontStm, uint32_t length1,
                               uint32_t length2, uint32_t length3);

/* The font dictionary. */
ZOLF_API CosObj PDEFontGetCosObj(PDEFont font);
ZOLF_API KSBool PDEFontIsMultiByte(PDEFont font);
ZOLF_API KSBool PDEFontIsEmbedded(PDEFont font);
/* The bound system encoding, lent; NULL when there is none. */
ZOLF_API PDSysEncoding PDEFontGetSysEncoding(PDEFont font);
/* The Unicode text of the glyph ids `glyphIDs`, as the font's /ToUnicode CMap gives it, into
 * `unicodeStr` as far as `*unicodeSize` bytes reach: 0, or the number of bytes needed when that
 * is more. Raises 0x40000003 for a font without a readable /ToUnicode. */
ZOLF_API int32_t PDEFontTranslateGlyphIdsToUnicode(PDEFont font, const uint8_t* glyphIDs,
                                                   uint32_t length, uint8_t* unicodeStr,
                                                   const uint32_t* unicodeSize);
/* Glyphs with the characters they stand for, that no ToUnicode map can express. */
typedef struct PDESpanItem {
  uint32_t firstGlyph;
  uint32_t nGlyphs;
  uint32_t firstUniChar;
  uint32_t nUniChars;
} PDESpanItem;

typedef struct PDESpanList {
  PDESpanItem* items;
  int32_t count;
} PDESpanList;

/* Records the glyphs of a caller's shaped run for embedding, and each glyph that stands for
 * consecutive characters of its own for the ToUnicode map; the rest comes back as span items,
 * which the caller frees with PDEReleaseSpan. Null for a run without glyphs or text, and when the
 * map says all of it. Raises 0x40000003 for missing arrays, codes wider than the font's, values
 * past 0x1FFFFF and character indices past the text. */
ZOLF_API PDESpanList* PDEFontAddGlyphs(PDEFont font, const PDEGlyphRun* run, uint32_t flags);
ZOLF_API void PDEReleaseSpan(PDESpanList* spans);
/* The bound system font, lent; an embedded font without one gets a record of its program. */
ZOLF_API PDSysFont PDEFontGetSysFont(PDEFont font);
/* Binds a system font to a font read from a dictionary and not changed since. */
ZOLF_API void PDEFontSetSysFont(PDEFont font, PDSysFont sysFont);
/* Changes the encoding, which must be one-byte or multi-byte as the old one, and /Encoding. */
ZOLF_API void PDEFontSetSysEncoding(PDEFont font, PDSysEncoding sysEnc);
/* The font's system font, or the installed font of its name, subtype and writing mode; lent, or
 * null when none is installed. */
ZOLF_API PDSysFont PDFindSysFontForPDEFont(PDEFont font, uint32_t flags);
/* Gives a simple font the program, widths and descriptor of its installed face. Raises
 * 0x40100009 when none is installed and 0x40000003 for a Type 0 font. */
ZOLF_API void PDEmbedSysFontForPDEFont(PDEFont font, uint32_t flags);
/* The CID widths of the face in its default CMap: 1 and 1000 for the default width, the /W array
 * (null without widths), 0 and null for vertical ones. Raises 0x40100008 when they cannot be
 * computed. */
ZOLF_API void PDSysFontGetType0Widths(PDSysFont sysFont, void* unused, uint16_t* hasDW,
                                      uint32_t* dw, CosObj* w, uint16_t* hasDW2, void* unused2,
                                      CosObj* w2);
/* Copies at most `size` bytes of the attributes. */
ZOLF_API void PDEFontGetAttrs(PDEFont font, PDEFontAttrs* attrsP, size_t attrsSize);
/* The widths of codes 0 to 255 of a simple font; raises 0x40000003 for a Type 0 font. */
ZOLF_API void PDEFontGetWidths(PDEFont font, uint16_t* widthsP);
ZOLF_API int32_t PDEFontSumWidths(PDEFont font, const uint8_t* text, int32_t textLen);
ZOLF_API int32_t PDEFontGetNumCodeBytes(PDEFont font, const uint8_t* text, int32_t textLen);
/* The glyph name of each code of a simple font; false for a Type 0 font. */
ZOLF_API KSBool PDEFontGetOneByteEncoding(PDEFont font, KSAtom* encodingDelta);

/* kPDEFontNeedWidths, kPDEFontNeedToUnicode and kPDEFontNeedEmbed, as far as still owed. */
ZOLF_API uint32_t PDEFontGetCreateNeedFlags(PDEFont font);
/* Sets what is owed back to what the creation owed; the new flags. */
ZOLF_API uint32_t PDEFontResetCreateNeedFlags(PDEFont font);
ZOLF_API void PDEFontAddCreateFlags(PDEFont font, uint32_t flags);
/* Writes the widths of the codes shown in `cosDoc` (NULL: the font's own document). */
ZOLF_API void PDEFontCreateWidthsNow(PDEFont font, CosDoc cosDoc);
ZOLF_API void PDEFontGetWidthsNow(PDEFont font, CosDoc cosDoc);
/* Writes the ToUnicode CMap of the codes shown in `cosDoc`, unless the program is still owed
 * (its embedding writes the map). Raises 0x40000003 when `cosDoc` holds no copy of the font. */
ZOLF_API void PDEFontCreateToUnicodeNow(PDEFont font, CosDoc cosDoc);
/* Embeds the program, as a subset of the glyphs shown in `cosDoc` when the font was made so, and
 * then its widths and ToUnicode map. Raises 0x4010000A for a face that may not be embedded and
 * 0x40100018 for a program that cannot be written; a failed embedding is not tried again. */
ZOLF_API void PDEFontEmbedNow(PDEFont font, CosDoc cosDoc);
ZOLF_API void PDEFontSubsetNow(PDEFont font, CosDoc cosDoc);
/* As PDEFontEmbedNow, with the whole program unless the face demands a subset. */
ZOLF_API void PDEFontEmbedNowDontSubset(PDEFont font, CosDoc cosDoc);

ZOLF_END_DECLS

#endif /* ZOLF_CONTENT_FONTS_H_ */
