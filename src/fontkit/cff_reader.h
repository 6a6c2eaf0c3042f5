// Reading a font program in the Compact Font Format (Technical Note #5176), bare or as the
// "CFF " table of an OpenType font, into the shared font record, and handing its glyphs to a
// consumer through the Type 2 charstring parser.
#pragma once

#include <cstdint>

#include "fontkit/font_record.h"
#include "fontkit/frame.h"

namespace zolf {

struct FkCffRead;

// Client flags of FkCffReadStartFont.
inline constexpr uint32_t kFkCffReadExpandSeac = 1 << 0;
inline constexpr uint32_t kFkCffReadApplyFontMatrix = 1 << 1;

// Codes; FkCffReadErrorString has their texts.
enum : int {
  kFkCffOk = 0,
  kFkCffClientQuit = 1,
  kFkCffClientFailed = 2,
  kFkCffCharstringError = 3,
  kFkCffNoMemory = 4,
  kFkCffStreamError = 5,
  kFkCffStackUnderflow = 6,
  kFkCffStackOverflow = 7,
  kFkCffIndexBounds = 8,
  kFkCffBadIndexOffsets = 9,
  kFkCffBadIndexHeader = 10,
  kFkCffBadFontMatrix = 11,
  kFkCffBadReal = 12,
  kFkCffSidBounds = 13,
  kFkCffEmptyDict = 14,
  kFkCffBadArraySize = 15,
  kFkCffBadCharstringType = 16,
  kFkCffBadCidFontType = 17,
  kFkCffChameleon = 18,
  kFkCffBadOperator = 19,
  kFkCffNoPrivate = 20,
  kFkCffNoFdArray = 21,
  kFkCffFontSet = 22,
  kFkCffBadCharset = 23,
  kFkCffBadEncoding = 24,
  kFkCffBadSupplement = 25,
  kFkCffNoFdSelect = 26,
  kFkCffBadFdSelect = 27,
  kFkCffNotCff = 28,
  kFkCffNoCharStrings = 29,
  kFkCffNoSuchGlyph = 30,
  kFkCffSfntError = 31,
  kFkCffNoCffTable = 32,
  kFkCffBadFsType = 33,
  kFkCffBadOrigFontType = 34,
  kFkCffBadFdArray = 35,
};

// Null when the version or a figure is not the kit's, or the context cannot be set up. Opens the
// message stream (6) when the client has one.
FkCffRead* FkCffReadNew(FkMemCallbacks* memory, FkStreamCallbacks* streams, int32_t version,
                        FkFigures figures);
// Parses the font at origin of stream 5. *top stays the reader's until the next start or free.
int FkCffReadStartFont(FkCffRead* reader, uint32_t flags, int64_t origin, FkTopDict** top);
// Hands every glyph, in glyph order, to the callbacks.
int FkCffReadIterateGlyphs(FkCffRead* reader, FkGlyphCallbacks* callbacks);
int FkCffReadEndFont(FkCffRead* reader);
void FkCffReadFree(FkCffRead* reader);
const char* FkCffReadErrorString(int code);

// Non-zero when two records differ in what a merge of their fonts needs equal.
int FkTopDictsDiffer(const FkTopDict* a, const FkTopDict* b);
int FkFontDictsDiffer(const FkFontDict* a, const FkFontDict* b);
int FkPrivateDictsDiffer(const FkPrivateDict* a, const FkPrivateDict* b);

}  // namespace zolf
