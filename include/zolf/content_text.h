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
  uint16_t* text_indexes; /* into the run's Unicode values */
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

ZOLF_END_DECLS

#endif /* ZOLF_CONTENT_TEXT_H_ */
