// Text selections: ranges of a page's visible words. A selection holds no text of its own; it reads
// the words through its document's finder whenever it is asked, and must not outlive the document.
//
// The makers give NULL when nothing is selected. Their plain forms read UTF-16; the forms that end
// in Host or Ex read host text, the latter with a version of the algorithm.
#ifndef ZOLF_TEXT_SELECT_H_
#define ZOLF_TEXT_SELECT_H_

#include "zolf/page.h"
#include "zolf/word_finder.h"

typedef struct _t_PDTextSelect* PDTextSelect;

// From a record of one word up to, but not including, a record of another. An `endWord` of
// INT32_MAX reaches to the end of the page.
typedef struct PDTextSelectRange {
  int32_t firstWord, endWord;
  int32_t firstChar, endChar;
} PDTextSelectRange;

// Words, or character offsets. A length of 0 counts as 1.
typedef struct PDHiliteEntry {
  uint16_t offset, length;
} PDHiliteEntry;

// Returns whether to go on with this page.
typedef KSBool (*PDTextSelectEnumQuadProc)(void* client_data, int32_t page, KSFixedQuad* quad);
// Gets `size` bytes of one style, and returns whether to go on.
typedef KSBool (*PDTextSelectEnumTextProc)(void* client_data, PDFont font, KSFixed font_size,
                                           PDColorValue* color, char* text, int32_t size);

// The words that touch a rectangle.
ZOLF_API PDTextSelect PDDocCreateTextSelect(PDDoc doc, int32_t page, const KSFixedRect* rect);
// The same, read as host text.
ZOLF_API PDTextSelect PDDocCreateTextSelectHost(PDDoc doc, int32_t page, const KSFixedRect* rect);

// The words with these numbers.
ZOLF_API PDTextSelect PDTextSelectCreateWordHilite(PDPage page, const PDHiliteEntry* entries,
                                                   int32_t count);
// The same, read as host text.
ZOLF_API PDTextSelect PDTextSelectCreateWordHiliteHost(PDPage page, const PDHiliteEntry* entries,
                                                       int32_t count);
// The same, read as host text with that version of the algorithm.
ZOLF_API PDTextSelect PDTextSelectCreateWordHiliteEx(PDPage page, const PDHiliteEntry* entries,
                                                     int32_t count, int16_t version);

// The words that have a character at these offsets.
ZOLF_API PDTextSelect PDTextSelectCreatePageHilite(PDPage page, const PDHiliteEntry* entries,
                                                   int32_t count);
// The same, read as host text.
ZOLF_API PDTextSelect PDTextSelectCreatePageHiliteHost(PDPage page, const PDHiliteEntry* entries,
                                                       int32_t count);
// The same, read as host text with that version of the algorithm.
ZOLF_API PDTextSelect PDTextSelectCreatePageHiliteEx(PDPage page, const PDHiliteEntry* entries,
                                                     int32_t count, int16_t version);

// These ranges, even if they hold nothing. Here the version is ignored.
ZOLF_API PDTextSelect PDTextSelectCreateRanges(PDPage page, const PDTextSelectRange* ranges,
                                               int32_t count);
// The same, read as host text.
ZOLF_API PDTextSelect PDTextSelectCreateRangesHost(PDPage page, const PDTextSelectRange* ranges,
                                                   int32_t count);
// The same, read as host text.
ZOLF_API PDTextSelect PDTextSelectCreateRangesEx(PDPage page, const PDTextSelectRange* ranges,
                                                 int32_t count, int16_t version);

// These words of the page, from any finder. Raises kErrBadParameter when there are none.
ZOLF_API PDTextSelect PDWordCreateTextSelect(PDPage page, const PDWord* words, uint32_t count);

// Destroys a selection; NULL is ignored.
ZOLF_API void PDTextSelectDestroy(PDTextSelect selection);

// A search can give a selection of several pages; these five tell of its first.

// The page, counted from 0; -1 for NULL.
ZOLF_API int32_t PDTextSelectGetPage(PDTextSelect selection);
// The number of ranges; 0 for NULL.
ZOLF_API int32_t PDTextSelectGetRangeCount(PDTextSelect selection);
// Raises kErrBadParameter when there is no such range.
ZOLF_API void PDTextSelectGetRange(PDTextSelect selection, int32_t index, PDTextSelectRange* range);
// The rectangle around the selected words, measured through the selection's own finder; an
// empty one when nothing is selected.
ZOLF_API void PDTextSelectGetBoundingRect(PDTextSelect selection, KSFixedRect* rect);
// The same, measured through the document's finder of host text.
ZOLF_API void PDTextSelectGetBoundingRectHost(PDTextSelect selection, KSFixedRect* rect);

// Reports the quadrilaterals of whole words, of the glyphs of other words, and of the spaces at
// which ranges start and end.
ZOLF_API void PDTextSelectEnumQuads(PDTextSelect selection, PDTextSelectEnumQuadProc proc,
                                    void* client_data);
// The same as PDTextSelectEnumQuads.
ZOLF_API void PDTextSelectEnumQuadsHost(PDTextSelect selection, PDTextSelectEnumQuadProc proc,
                                        void* client_data);

// Reports the text word by word, with spaces and with CR LF at line ends, but without soft hyphens.
// This gives big-endian UTF-16.
ZOLF_API void PDTextSelectEnumText(PDTextSelect selection, PDTextSelectEnumTextProc proc,
                                   void* client_data);
// The same as PDTextSelectEnumText.
ZOLF_API void PDTextSelectEnumTextUCS(PDTextSelect selection, PDTextSelectEnumTextProc proc,
                                      void* client_data);
// The same, in host text.
ZOLF_API void PDTextSelectEnumTextHost(PDTextSelect selection, PDTextSelectEnumTextProc proc,
                                       void* client_data);

#endif  // ZOLF_TEXT_SELECT_H_
