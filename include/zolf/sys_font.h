/* The installed fonts, as records that page-content editing makes fonts from.
 *
 * Each thread has its own set of records, built from the installed faces and those of added font
 * folders on first use. A record found or enumerated is lent by the set, which keeps it until the
 * thread ends. A font that is not installed is found as null, never as an error. */
#ifndef ZOLF_SYS_FONT_H_
#define ZOLF_SYS_FONT_H_

#include "zolf/atom.h"
#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/geometry.h"

ZOLF_BEGIN_DECLS

/* A font's attributes, 108 bytes. A system font gives its box in KSFixed units of 1/1000 of the
 * size, with top the larger y. */
typedef struct _t_PDEFontAttrs {
  KSAtom name;
  KSAtom type;
  KSAtom charSet;
  KSAtom encoding;
  uint32_t flags;
  KSFixedRect fontBBox;
  int16_t missingWidth;
  int16_t stemV;
  int16_t stemH;
  int16_t capHeight;
  int16_t xHeight;
  int16_t ascent;
  int16_t descent;
  int16_t leading;
  int16_t maxWidth;
  int16_t avgWidth;
  int16_t italicAngle;
  KSAtom cidFontType;
  uint16_t wMode;
  KSAtom psName; /* the system font's name */
  KSAtom platformName;
  KSAtom lang;
  KSAtom registry;
  KSAtom ordering;
  int32_t supplement;
  uint32_t cantEmbed;
  KSAtom deltaEncoding;
  uint32_t protection; /* bit 0: may not be embedded; bit 1: may not be subset */
  /* A system font's program: 1 Type 1 or bare CFF, 2 TrueType, 3 bare CID-keyed CFF, 4 other,
     5 composite, 6 OpenType with CFF outlines, 8 OpenType with CID-keyed CFF outlines. An element
     font's type: 1 Type 1, 2 TrueType (simple or CID-keyed), 3 CID-keyed CFF, 4 TreskFont, else 0.
   */
  uint32_t fontType;
} PDEFontAttrs;

/* 20 bytes. */
typedef struct _t_PDSysFontInfo {
  KSAtom name;
  KSAtom type;
  KSAtom charSet;
  KSAtom encoding;
  uint16_t wMode;
} PDSysFontInfo;

/* Flags of PDFindSysFontEx. */
enum { kPDSysFontFindByType = 2, kPDSysFontFindByWMode = 4 };

typedef KSBool (*PDSysFontEnumProc)(PDSysFont sysFont, void* clientData);

/* The font library's objects behind the records: a font set, which is the font context that the
 * records are made from, and one of its fonts. */
typedef struct _t_GXFontSet* GXFontSet;
typedef struct _t_GXFontDict* GXFontDict;

/* The record's face, lent by the record; null when it has none. */
ZOLF_API GXFontDict PDSysFontGetGXFont(PDSysFont sysFont);
/* The thread's font context, lent; null, with an assertion report, when it has none. */
ZOLF_API GXFontSet PDSysFontGetFontContext(void);
/* Makes `context` the thread's font context; the caller keeps its own reference. The records made
 * from the previous context leave the set (those that callers hold stay valid), and the next use
 * builds the set from the new one. Answers 0, or 1 while the set is busy, as from inside
 * PDEnumSysFonts, when the context stays as it was. */
ZOLF_API int32_t PDSysFontSetFontContext(GXFontSet context);
/* The record of the set whose face is `font` and, unless `name` is KSAtomNull, whose name is
 * `name`; the last in the set's order when several are. Lent by the set; null when none is. */
ZOLF_API PDSysFont PDSysFontFromGXFont(GXFontDict font, KSAtom name);
/* The caller's record of `font`, to be released with PDERelease: the set's own when it has one,
 * else a new one outside the set, named `name` or, for KSAtomNull, by the face's PostScript name.
 * Raises kErrBadParameter for a null font. */
ZOLF_API PDSysFont PDSysFontCreateFromGXFont(GXFontDict font, KSAtom name);

/* Calls `proc` once for each horizontal record, in the set's order. */
ZOLF_API void PDEnumSysFonts(PDSysFontEnumProc proc, void* clientData);
/* By the attributes' name (a subset tag, a leading "@" for vertical writing and a CMap suffix
 * are understood), and with kPDSysFontFindByType by its type. */
ZOLF_API PDSysFont PDFindSysFont(const PDEFontAttrs* attrs, size_t attrsSize, uint32_t flags);
ZOLF_API PDSysFont PDFindSysFontEx(const PDEFontAttrs* attrs, size_t attrsSize, uint32_t flags,
                                   KSFixed* designVector, uint32_t* designCount);
/* The PDF name: the PostScript name, or for TrueType faces "Family,Style". */
ZOLF_API KSAtom PDSysFontGetName(PDSysFont sysFont);
/* Copies at most `size` bytes of the attributes, and zeroes the rest of a larger buffer. */
ZOLF_API void PDSysFontGetAttrs(PDSysFont sysFont, PDEFontAttrs* attrs, size_t size);
ZOLF_API void PDSysFontGetInfo(PDSysFont sysFont, PDSysFontInfo* info, size_t size);
/* WinAnsiEncoding for a face of Latin glyphs, else KSAtomNull. */
ZOLF_API int32_t PDSysFontGetEncoding(PDSysFont sysFont, KSAtom* encoding);
ZOLF_API void PDSysFontGetCIDSystemInfo(PDSysFont sysFont, KSAtom* registry, KSAtom* ordering,
                                        int32_t* supplement);
/* The advances of codes 0 to 255 in WinAnsi, in 1/1000 of the size. `encoding` is not used. */
ZOLF_API void PDSysFontGetWidths(PDSysFont sysFont, int16_t* widths);
ZOLF_API void PDSysFontGetWidthsEx(PDSysFont sysFont, int16_t* widths, void* encoding);
/* The writing script of the face (1 Japanese, 2 traditional Chinese, 3 Korean, 25 simplified
 * Chinese, 0 Roman), or -1. */
ZOLF_API int32_t PDSysFontGetScript(PDSysFont sysFont);
/* The element-font creation flags that the font and the encoding need, or 0xFFFFFFFF when they
 * cannot make a font together. */
ZOLF_API uint32_t PDSysFontGetCreateFlags(PDSysFont sysFont, PDSysEncoding sysEnc);
/* 0 or 1 when the encoding can be used with the face (1: through its Unicode cmap), -1 when not. */
ZOLF_API int32_t PDSysFontVerifyEncoding(PDSysFont sysFont, PDSysEncoding sysEnc);

/* The face described as a logical font, in the layout that hosts on the desktop read: 60 bytes
 * with a face name in the host encoding, 92 with one in UTF-16. */
typedef struct _t_PDSysFontLogFontHead {
  int32_t height;
  int32_t width;
  int32_t escapement;
  int32_t orientation;
  int32_t weight;
  uint8_t italic;
  uint8_t underline;
  uint8_t strikeOut;
  uint8_t charSet;
  uint8_t outPrecision;
  uint8_t clipPrecision;
  uint8_t quality;
  uint8_t pitchAndFamily;
} PDSysFontLogFontHead;

typedef struct _t_PDSysFontLogFont {
  PDSysFontLogFontHead head;
  char faceName[32];
} PDSysFontLogFont;

typedef struct _t_PDSysFontWideLogFont {
  PDSysFontLogFontHead head;
  uint16_t faceName[32];
} PDSysFontWideLogFont;

typedef struct _t_PDSysFontPlatformData {
  uint64_t size;                   /* 192 */
  PDSysFontLogFont* narrowLogFont; /* narrowRecord, or null */
  KSPathName fontPath;             /* the face's file */
  KSPathName secondPath;
  PDSysFontWideLogFont* wideLogFont; /* wideRecord, or null */
  PDSysFontLogFont narrowRecord;
  PDSysFontWideLogFont wideRecord;
} PDSysFontPlatformData;

/* Null for a record without a face. Free it with PDSysFontReleasePlatformData. */
ZOLF_API PDSysFontPlatformData* PDSysFontAcquirePlatformData(PDSysFont sysFont);
ZOLF_API void PDSysFontReleasePlatformData(PDSysFontPlatformData* data);

ZOLF_END_DECLS

#endif /* ZOLF_SYS_FONT_H_ */
