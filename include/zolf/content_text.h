/* Text elements and their runs (text items): strings of character codes in one font, each run with
 * its own text state, graphics state and text matrix.
 *
 * A text element is a list of runs; run n is the item at index n, and character i is counted
 * through the runs in order. Functions raise kErrPDEWrongType for a handle of the wrong kind and
 * kErrBadParameter for a run or character outside the element. Records travel with their sizes,
 * by the sized copy. */
#ifndef ZOLF_CONTENT_TEXT_H_
#define ZOLF_CONTENT_TEXT_H_

#include "zolf/atom.h"
#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/geometry.h"

ZOLF_BEGIN_DECLS

/* How a text function reads its index. With both of the first two bits, the run meaning wins. */
enum {
  kPDETextByRun = 1,       /* the index is a run */
  kPDETextByChar = 2,      /* the index is a character, counted through the runs */
  kPDETextInPageSpace = 4, /* advances in page space, through the text matrix */
  kPDETextGlyphBounds = 8  /* boxes from the font's bounding box, not its advance and height */
};

/* One positioned glyph: 32 bytes. */
typedef struct PDEGlyphDescription {
  uint32_t glyph_id; /* the code; bits 16 to 23 name the component of a composite font */
  uint32_t reserved;
  int16_t* text_indexes; /* into the run's Unicode values; a negative one is refused */
  uint32_t text_index_count;
  float x_position; /* 0, 0: no position of its own */
  float y_position;
  uint32_t reserved_tail;
} PDEGlyphDescription;

/* Glyphs and the Unicode values that they stand for. */
typedef struct PDEGlyphRun {
  PDEGlyphDescription* glyphs;
  uint32_t num_glyphs;
  uint32_t* unicode; /* values up to 0x1FFFFF */
  uint32_t num_unicode;
} PDEGlyphRun;

/* --- Text elements --- */

/* A new text element without runs; the caller releases it. */
ZOLF_API PDEText PDETextCreate(void);
/* Adds the string as runs at the run or character `index`, in `font`, with the graphics state and
 * text state given (null: the defaults) and the text matrix. The stroke matrix is not used. */
ZOLF_API void PDETextAdd(PDEText text, uint32_t flags, int32_t index, const uint8_t* bytes,
                         int32_t length, PDEFont font, const PDEGraphicState* gstate,
                         uint32_t gstate_size, const PDETextState* text_state,
                         uint32_t text_state_size, const KSFixedMatrix* text_matrix,
                         const KSFixedMatrix* stroke_matrix);
/* Adds positioned glyphs as runs. Raises kErrBadParameter for a code wider than the font's codes,
 * a Unicode value past 0x1FFFFF or counts without their arrays. */
ZOLF_API void PDETextAddGlyphs(PDEText text, uint32_t flags, int32_t index,
                               const PDEGlyphRun* glyphs, PDEFont font,
                               const PDEGraphicState* gstate, uint32_t gstate_size,
                               const PDETextState* text_state, uint32_t text_state_size,
                               const KSFixedMatrix* text_matrix,
                               const KSFixedMatrix* stroke_matrix);
/* Inserts the item at the run index, clamped to the runs; the element takes a reference. */
ZOLF_API void PDETextAddItem(PDEText text, int32_t index, PDETextItem item);
/* The advance of the run or character, in text space or with kPDETextInPageSpace in page space. */
ZOLF_API void PDETextGetAdvance(PDEText text, uint32_t flags, int32_t index, KSFixedPoint* advance);
/* The same, without kPDETextInPageSpace divided by the font size and scaling. */
ZOLF_API void PDETextGetAdvanceWidth(PDEText text, uint32_t flags, int32_t index,
                                     KSFixedPoint* advance);
ZOLF_API void PDETextGetBBox(PDEText text, uint32_t flags, int32_t index, KSFixedRect* bbox);
/* The run's font, lent. */
ZOLF_API PDEFont PDETextGetFont(PDEText text, uint32_t flags, int32_t index);
ZOLF_API void PDETextGetGState(PDEText text, uint32_t flags, int32_t index, PDEGraphicState* gstate,
                               uint32_t size);
/* The item of the run, lent. */
ZOLF_API PDETextItem PDETextGetItem(PDEText text, int32_t index);
/* The text matrix at the run or character, without size, scaling and rise. */
ZOLF_API void PDETextGetMatrix(PDEText text, uint32_t flags, int32_t index, KSFixedMatrix* matrix);
/* The bytes of the run or character. */
ZOLF_API int32_t PDETextGetNumBytes(PDEText text, uint32_t flags, int32_t index);
ZOLF_API int32_t PDETextGetNumChars(PDEText text);
ZOLF_API int32_t PDETextGetNumRuns(PDEText text);
ZOLF_API void PDETextGetQuad(PDEText text, uint32_t flags, int32_t index, KSFixedQuad* quad);
ZOLF_API int32_t PDETextGetRunForChar(PDEText text, int32_t char_index);
/* The run's text state as stored, with its size, scaling and rise. */
ZOLF_API void PDETextGetState(PDEText text, uint32_t flags, int32_t index, PDETextState* state,
                              uint32_t size);
/* Always the identity. */
ZOLF_API void PDETextGetStrokeMatrix(PDEText text, uint32_t flags, int32_t index,
                                     KSFixedMatrix* matrix);
/* Copies the bytes of the run or character into `buffer` when it is given (it must hold them) and
 * answers their number. */
ZOLF_API int32_t PDETextGetText(PDEText text, uint32_t flags, int32_t index, uint8_t* buffer);
/* The text matrix with size, scaling and rise folded in. */
ZOLF_API void PDETextGetTextMatrix(PDEText text, uint32_t flags, int32_t index,
                                   KSFixedMatrix* matrix);
/* The text state that goes with PDETextGetTextMatrix: size 1, scaling 100, rise 0. */
ZOLF_API void PDETextGetTextState(PDEText text, uint32_t flags, int32_t index, PDETextState* state,
                                  uint32_t size);
ZOLF_API KSBool PDETextIsAtPoint(PDEText text, uint32_t flags, int32_t index, KSFixedPoint point);
ZOLF_API KSBool PDETextIsAtRect(PDEText text, uint32_t flags, int32_t index, KSFixedRect rect);
ZOLF_API void PDETextRemove(PDEText text, uint32_t flags, int32_t index, int32_t count);
ZOLF_API void PDETextRemoveItems(PDEText text, int32_t index, int32_t count);
ZOLF_API void PDETextReplaceChars(PDEText text, uint32_t flags, int32_t index, const uint8_t* bytes,
                                  int32_t count);
ZOLF_API int32_t PDETextRunGetCharOffset(PDEText text, int32_t run);
ZOLF_API int32_t PDETextRunGetNumChars(PDEText text, int32_t run);
ZOLF_API void PDETextRunSetFont(PDEText text, int32_t run, PDEFont font);
ZOLF_API void PDETextRunSetGState(PDEText text, int32_t run, const PDEGraphicState* gstate,
                                  uint32_t size);
ZOLF_API void PDETextRunSetMatrix(PDEText text, int32_t run, const KSFixedMatrix* matrix);
ZOLF_API void PDETextRunSetState(PDEText text, int32_t run, const PDETextState* state,
                                 uint32_t size);
/* Checks the text object and the run, and changes nothing: a run's stroke follows its text
   matrix. */
ZOLF_API void PDETextRunSetStrokeMatrix(PDEText text, int32_t run, const KSFixedMatrix* matrix);
/* Sets the text matrix with size, scaling and rise folded in. */
ZOLF_API void PDETextRunSetTextMatrix(PDEText text, int32_t run, const KSFixedMatrix* matrix);
ZOLF_API void PDETextRunSetTextState(PDEText text, int32_t run, const PDETextState* state,
                                     uint32_t size);
/* Splits the run that holds the character so that a run begins with it. */
ZOLF_API void PDETextSplitRunAt(PDEText text, int32_t char_index);

/* --- Text items --- */

/* A new run of `length` bytes; the caller releases it. Raises kErrBadParameter for no text, no
 * matrix or a length of 0. */
ZOLF_API PDETextItem PDETextItemCreate(const uint8_t* text, int32_t length, PDEFont font,
                                       const PDEGraphicState* gstate, uint32_t gstate_size,
                                       const PDETextState* text_state, uint32_t text_state_size,
                                       const KSFixedMatrix* text_matrix);
/* Copies the bytes by the sized copy; answers their number. */
ZOLF_API int32_t PDETextItemCopyText(PDETextItem item, uint8_t* buffer, int32_t size);
/* The font, lent. */
ZOLF_API PDEFont PDETextItemGetFont(PDETextItem item);
ZOLF_API void PDETextItemGetGState(PDETextItem item, PDEGraphicState* gstate, uint32_t size);
ZOLF_API int32_t PDETextItemGetTextLen(PDETextItem item);
ZOLF_API void PDETextItemGetTextMatrix(PDETextItem item, int32_t char_index, KSFixedMatrix* matrix);
ZOLF_API void PDETextItemGetTextState(PDETextItem item, PDETextState* state, uint32_t size);
ZOLF_API void PDETextItemRemoveChars(PDETextItem item, int32_t char_index, int32_t count);
ZOLF_API void PDETextItemReplaceChars(PDETextItem item, int32_t char_index, const uint8_t* bytes,
                                      int32_t count);
ZOLF_API void PDETextItemReplaceText(PDETextItem item, const uint8_t* bytes, int32_t length);
ZOLF_API void PDETextItemSetFont(PDETextItem item, PDEFont font);
ZOLF_API void PDETextItemSetGState(PDETextItem item, const PDEGraphicState* gstate, uint32_t size);
ZOLF_API void PDETextItemSetTextMatrix(PDETextItem item, const KSFixedMatrix* matrix);
ZOLF_API void PDETextItemSetTextState(PDETextItem item, const PDETextState* state, uint32_t size);

ZOLF_END_DECLS

#endif /* ZOLF_CONTENT_TEXT_H_ */
