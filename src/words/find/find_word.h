// A word as a search sees it: its units, its offsets and where it comes from.
#pragma once

#include "words/find/handlers.h"
#include "words/word_list.h"

namespace zolf {

// Beside these, a find word has kPDWordHasNonAlphanumeric to kPDWordHasDigit, kPDWordBeforeSpace
// and kPDWordEndsLine.
enum PDFindWordFlag : uint16_t {
  kFindWordHasOffsets = 0x10,
  kFindWordHasReplaced = 0x40,
  kFindWordUnconditional = 0x80,
  kFindWordEndsInSoftHyphen = 0x200,
  kFindWordRightToLeft = 0x400,
  kFindWordEmbedded = 0x1000,
};

struct PDFindWord {
  bool HasOffset(uint16_t offset) const;

  std::span<const char16_t> text;  // without soft hyphens
  std::span<const words::OffsetRange> ranges;
  uint16_t flags;
  uint16_t handler, item;
  uint32_t layer_node;
  int32_t value1, value2;
  CosObj object;
};

// From a word in UTF-16, and with 0 for its handler and item. `info` may be null.
PDFindWord MakeFindWord(const _t_PDWord& word, const PDFindWordInfo* info, bool swaps_bytes,
                        words::WordStore& store);

// Function-table entries. They raise kErrBadParameter for null.
uint16_t PDFindWordGetLength(const PDFindWord* word);
const char16_t* PDFindWordGetText(const PDFindWord* word);
uint16_t PDFindWordGetFlags(const PDFindWord* word);
uint32_t PDFindWordGetOCId(const PDFindWord* word);
int32_t PDFindWordGetValue1(const PDFindWord* word);
int32_t PDFindWordGetValue2(const PDFindWord* word);
CosObj PDFindWordGetObject(const PDFindWord* word);
uint16_t PDFindWordGetHandler(const PDFindWord* word);
uint16_t PDFindWordGetItem(const PDFindWord* word);
uint16_t PDFindWordGetFirstOffset(const PDFindWord* word);
// With mode -1, the offsets from its lowest to its highest, or 0 if they are scattered. Else 1.
uint16_t PDFindWordGetSpan(const PDFindWord* word, int16_t mode);

}  // namespace zolf
