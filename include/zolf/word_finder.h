// Word finders turn the text of a page into words. A finder keeps the words of one page at a time,
// and belongs to the thread that made it.
#ifndef ZOLF_WORD_FINDER_H_
#define ZOLF_WORD_FINDER_H_

#include "zolf/word.h"

// Versions 1 and 2 cut words line by line. Version 3 also puts right-to-left and scattered text in
// order, and version 4 follows the structure of a tagged document.
enum { kPDWordFinderDefaultVersion = 0, kPDWordFinderLatestVersion = 4 };

// The lists that a finder hands out besides the one in content order.
enum { kPDWordsContentOrder = 0x2, kPDWordsReadingOrder = 0x4, kPDWordsXYOrder = 0x8 };

// As the page of an enumeration.
enum { kPDWordsOfAllPages = -3 };

// All zero but for the size is the default. The tables are copied; a character in them is one
// UTF-16 unit or a surrogate pair.
typedef struct PDWordFinderConfig {
  uint64_t size;  // a record that is larger than this one is ignored
  KSBool ignoreStructure;
  KSBool noReadingOrder;
  KSBool preserveSpaces;  // they count as characters of words
  KSBool noLigatureExpansion;
  KSBool noEncodingGuess;
  KSBool unknownAsStandardEncoding;
  KSBool ignoreCharGaps;
  KSBool ignoreLineGaps;
  KSBool noAnnots;
  KSBool noHyphenJoining;
  KSBool spacesDoNotBreak;
  KSBool noCharOffsets;
  KSBool noStyles;
  uint16_t reserved[3];
  const KSUTF16* decompositions;  // each a character, its replacement and a zero
  uint64_t decompositionsSize;    // in bytes
  const KSUTF16* charTypes;       // each a first and a last character and their type
  uint64_t charTypesSize;         // in bytes
  KSBool keepDuplicates;
  KSBool noLineAnalysis;
  uint32_t reserved2;
} PDWordFinderConfig;

// Returns whether to go on.
typedef KSBool (*PDWordProc)(PDWordFinder finder, PDWord word, int32_t page, void* client_data);

// The makers raise kErrBadParameter for an unknown version or a malformed table, and kErrNoMemory
// when a table finds no memory for its copy.

// A finder of bytes: in the encoding whose 256 glyph names are given, or in the host's. `types` has
// the type of each byte, and `ligatures` the names that are spelled out, with NULL last. All three
// may be NULL, and must outlive the finder.
ZOLF_API PDWordFinder PDDocCreateWordFinder(PDDoc doc, const uint16_t* types,
                                            const char* const* encoding,
                                            const char* const* ligatures, int16_t version,
                                            uint16_t flags, void* client_data);
// A finder of big-endian UTF-16.
ZOLF_API PDWordFinder PDDocCreateWordFinderUCS(PDDoc doc, int16_t version, uint16_t flags,
                                               void* client_data);
// A finder of UTF-16 or of host text that makes all the lists. `config` may be NULL.
ZOLF_API PDWordFinder PDDocCreateWordFinderEx(PDDoc doc, int16_t version, KSBool unicode,
                                              const PDWordFinderConfig* config);
// Does nothing while a list is held, or for a document's own finder.
ZOLF_API void PDWordFinderDestroy(PDWordFinder finder);

// The document's own finder of UTF-16 text. Asking for another version replaces the finder, or
// gives NULL while its list is held.
ZOLF_API PDWordFinder PDDocGetWordFinder(PDDoc doc, int16_t version);
// The same, for host text.
ZOLF_API PDWordFinder PDDocGetWordFinderHost(PDDoc doc, int16_t version);

// The finder's version; the latest for NULL.
ZOLF_API int16_t PDWordFinderGetLatestAlgVersion(PDWordFinder finder);

// Holds the words of a page. `reading_order` and `xy_order` may be NULL; without words only `count`
// is written. Raises kErrBadUnlock while another page's list is held.
ZOLF_API void PDWordFinderAcquireWordList(PDWordFinder finder, int32_t page, PDWord* first,
                                          PDWord** reading_order, PDWord** xy_order,
                                          int32_t* count);
// The same for the words that a context shows; NULL stands for the document's own.
ZOLF_API void PDWordFinderAcquireVisibleWordList(PDWordFinder finder, int32_t page,
                                                 PDOCContext context, PDWord* first,
                                                 PDWord** reading_order, PDWord** xy_order,
                                                 int32_t* count);
// Raises kErrBadUnlock when no list is held.
ZOLF_API void PDWordFinderReleaseWordList(PDWordFinder finder, int32_t page);
// Finds the first word in the page's visible reading order whose area holds the point, and gives
// its index in that order and the glyph under the point (0 when none is). False when no word holds
// it; the outputs, which may be NULL, are then untouched.
ZOLF_API KSBool PDWordFinderWordAtPoint(PDWordFinder finder, int32_t page, KSFixedPoint point,
                                        int32_t* word_index, int32_t* char_index);
// Of the list that was acquired last, in content order; NULL outside it.
ZOLF_API PDWord PDWordFinderGetNthWord(PDWordFinder finder, int32_t index);

// Reports every word in content order, and tells whether it came to the end.
ZOLF_API KSBool PDWordFinderEnumWords(PDWordFinder finder, int32_t page, PDWordProc proc,
                                      void* client_data);
// The same for the words that `context` shows.
ZOLF_API KSBool PDWordFinderEnumVisibleWords(PDWordFinder finder, int32_t page, PDOCContext context,
                                             PDWordProc proc, void* client_data);
// Cuts `size` bytes of UTF-16 into words, which are valid during the call and lie on page -1. Their
// offsets count bytes from `first_offset`. Raises kErrBadParameter for versions 1 and 2.
ZOLF_API KSBool PDWordFinderEnumWordsStr(PDWordFinder finder, const KSUTF16* text, uint32_t size,
                                         uint32_t first_offset, PDWordProc proc, void* client_data);

#endif  // ZOLF_WORD_FINDER_H_
