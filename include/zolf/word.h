// Words and their styles. A word belongs to its finder's word list, and is valid while that is
// held.
//
// A word's text is a row of at most 255 one-byte records. In Unicode output a UTF-16 unit takes
// two, the high byte first.
#ifndef ZOLF_WORD_H_
#define ZOLF_WORD_H_

#include "zolf/color_value.h"
#include "zolf/font.h"
#include "zolf/layer_context.h"

typedef struct _t_PDWord* PDWord;
typedef struct _t_PDStyle* PDStyle;
typedef struct _t_PDWordFinder* PDWordFinder;

// The type of a character.
enum {
  kPDCharLetter = 0x2,
  kPDCharUpperCase = 0x4,
  kPDCharDigit = 0x8,
  kPDCharPunctuation = 0x10,
  kPDCharHyphen = 0x20,
  kPDCharSoftHyphen = 0x40,  // also a hyphen that joins two lines
  kPDCharLigature = 0x80,
  kPDCharSpace = 0x100,
  kPDCharComma = 0x200,
  kPDCharPeriod = 0x400,
  kPDCharAccent = 0x800,
  kPDCharUnclassified = 0x1000,
  kPDCharEndOfPhrase = 0x2000,
  kPDCharWildCard = 0x4000,  // punctuation that the filters keep
  kPDCharWordBreak = 0x8000
};

// As a type mask: soft hyphens and tatweels.
#define kPDCharIgnorable 0xFFFFFFFFu

// How a record came to its byte; 0 is the ordinary way.
enum { kPDCharRawCode = 1, kPDCharReplaced = 2, kPDCharUnmappedCode = 5 };

// The first group of attributes.
enum {
  kPDWordHasNonAlphanumeric = 0x1,
  kPDWordHasLetter = 0x2,
  kPDWordHasUpperCase = 0x4,
  kPDWordHasDigit = 0x8,
  kPDWordHasPunctuation = 0x10,
  kPDWordHasHyphen = 0x20,
  kPDWordHasSoftHyphen = 0x40,
  kPDWordHasLigature = 0x80,  // versions 1 and 2
  kPDWordLeadingPunctuation = 0x100,
  kPDWordTrailingPunctuation = 0x200,
  kPDWordHasUnmapped = 0x400,
  kPDWordBeforeSpace = 0x800,
  kPDWordRotated = 0x1000,  // or sheared; it has a quadrilateral for each glyph
  kPDWordVertical = 0x2000,
  kPDWordStandsApart = 0x4000,  // versions 1 and 2: never joined to the next word
  kPDWordEndsLine = 0x8000
};

// The second group.
enum {
  kPDWordHasReplaced = 0x2,
  kPDWordReversed = 0x4,  // it runs from right to left or from top to bottom
  kPDWordUnicode = 0x8,
  kPDWordHasOffsets = 0x10,
  kPDWordOpenEnd = 0x100,  // no delimiter, space, gap or line break ends it
  kPDWordReoriented = 0x200,
  kPDWordEndsLineInCJK = 0x400,
  kPDWordIrregularOffsets = 0x800,
  kPDWordTwoCodesPerGlyph = 0x1000,
  kPDWordTwoRecordsPerGlyph = 0x2000,
  kPDWordActualText = 0x4000,
  kPDWordEndsVisualLine = 0x8000
};

// The third group.
enum {
  kPDWordEmbedded = 0x1000,  // its bidirectional level is above 0
  kPDWordBeforeGap = 0x2000,
  kPDWordVerticalMode = 0x4000,
  kPDWordRightToLeft = 0x8000
};

// Text.

// The number of records.
ZOLF_API uint8_t PDWordGetLength(PDWord word);
// Copies as many bytes as fit, and then up to two zeros.
ZOLF_API void PDWordGetString(PDWord word, char* buffer, int32_t size);
// Sets `text` to the characters whose type has no bit of `skipped_types`.
ZOLF_API void PDWordGetKSText(PDWord word, uint32_t skipped_types, KSText text);
// Fills one character type for each of the first `count` records.
ZOLF_API void PDWordGetCharacterTypes(PDWord word, uint16_t* types, int16_t count);
// Fills one set of encoding flags for each of the first `count` records.
ZOLF_API void PDWordGetCharEncFlags(PDWord word, uint32_t* flags, uint32_t count);
// The first group of attributes.
ZOLF_API uint16_t PDWordGetAttr(PDWord word);
// The group of attributes with that number, from 0 to 2.
ZOLF_API uint16_t PDWordGetAttrEx(PDWord word, uint32_t group);

// Offsets, which count the bytes of the strings that a page shows.

ZOLF_API uint16_t PDWordGetCharOffset(PDWord word);
// The codes less the characters that their ligatures came to; for versions 1 and 2.
ZOLF_API int8_t PDWordGetCharDelta(PDWord word);
// The offset of a record's glyph. The outputs, which may be NULL, get the glyph's records from this
// one on and its bytes on the page; the latter are 0 unless the record is the glyph's first.
ZOLF_API uint16_t PDWordGetCharOffsetEx(PDWord word, uint32_t index, uint32_t* records,
                                        uint32_t* codes);
// The number of glyphs.
ZOLF_API uint32_t PDWordGetNumHiliteChar(PDWord word);
// The first record of a glyph, counted from 0; 0 for a word without offsets.
ZOLF_API uint32_t PDWordGetByteIdxFromHiliteChar(PDWord word, uint32_t glyph);

// Geometry, in default user space. A quadrilateral's corners are named as the text is read.

ZOLF_API int16_t PDWordGetNumQuads(PDWord word);
// False past the last one.
ZOLF_API KSBool PDWordGetNthQuad(PDWord word, int16_t n, KSFixedQuad* quad);
// The quadrilateral of a record's glyph; `quad` may be NULL. True for a glyph's first record.
ZOLF_API KSBool PDWordGetCharQuad(PDWord word, uint32_t index, KSFixedQuad* quad);
// Whether the word has kPDWordRotated among its attributes.
ZOLF_API KSBool PDWordIsRotated(PDWord word);

// Layers.

ZOLF_API KSBool PDWordIsCurrentlyVisible(PDWord word, int32_t page, PDOCContext context);
// Turns on what the word needs; false if that cannot be done.
ZOLF_API KSBool PDWordMakeVisible(PDWord word, int32_t page, PDOCContext context);

// Styles.

// Writes the records at which a style begins, 0 first, and returns how many it wrote.
ZOLF_API int16_t PDWordGetStyleTransition(PDWord word, int16_t* starts, int16_t count);
// The style of a record, valid until the next call with this finder; NULL past the word's end.
ZOLF_API PDStyle PDWordGetNthCharStyle(PDWordFinder finder, PDWord word, int32_t index);
// Borrowed from the document.
ZOLF_API PDFont PDStyleGetFont(PDStyle style);
// In default user space.
ZOLF_API KSFixed PDStyleGetFontSize(PDStyle style);
// Fills the colour space and values of the style's colour; an unknown style leaves `color` as it
// is.
ZOLF_API void PDStyleGetColor(PDStyle style, PDColorValue* color);

// Filters. `types` has the type of each of the 256 bytes; NULL stands for the host encoding's.

// Drops the punctuation around words and folds spaces. `output` must have room for all of `input`.
// Tells whether the length changed.
ZOLF_API KSBool PDWordFilterString(const uint16_t* types, char* output, const char* input);
// Copies a word without the punctuation around it, and tells whether it became shorter.
ZOLF_API KSBool PDWordFilterWord(PDWord word, char* output, int16_t size, int16_t* length);
// Copies a string with a space wherever a word ends without one, and returns how many it put in.
ZOLF_API int32_t PDWordSplitString(const uint16_t* types, char* output, const char* input,
                                   uint16_t size);

#endif  // ZOLF_WORD_H_
