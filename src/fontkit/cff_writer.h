// Writing a CFF font set with Type 2 charstrings (Technical Notes #5176 and #5177): fonts described
// by the shared font record, glyphs handed over through the glyph callbacks, and the charsets,
// encodings, FDSelects and DICTs chosen when the set is written. No subroutines are made.
#pragma once

#include <cstdint>

#include "fontkit/font_record.h"
#include "fontkit/frame.h"

namespace zolf {

struct FkCffWriter;

// Flags of FkCffWriteBeginSet.
inline constexpr uint32_t CFFW_EMBED = 0x02;
inline constexpr uint32_t CFFW_SPARSE_TOP = 0x04;
inline constexpr uint32_t CFFW_KEEP_BLUES = 0x10;
inline constexpr uint32_t CFFW_REPORT_HINTSUBS = 0x20;
inline constexpr uint32_t CFFW_KEEP_ORDER = 0x40;
inline constexpr uint32_t CFFW_MERGE = 0x80;
inline constexpr uint32_t CFFW_EXACT_HINTS = 0x100;

enum : int {
  kFkCffwOk = 0,
  kFkCffwNoMemory = 1,
  kFkCffwDestinationError = 2,
  kFkCffwTemporaryError = 3,
  kFkCffwBadDict = 4,
  kFkCffwUnimplemented = 5,
  kFkCffwNoNotdef = 6,
  kFkCffwNoCid0 = 7,
  kFkCffwWrongGlyphType = 8,
  kFkCffwIdentical = 9,
  kFkCffwDifferent = 10,
  kFkCffwBadFdArray = 11,
};

// Told the final glyph order: procedure(record, glyph index, glyph info).
struct FkCffGlyphMap {
  void* client;
  void (*map)(FkCffGlyphMap* record, uint16_t glyph, FkGlyphInfo* info);
};

// Null when the version or a figure is not the kit's, or the writer cannot be set up (the
// temporary stream, 12, is opened here).
FkCffWriter* FkCffWriteNew(FkMemCallbacks* memory, FkStreamCallbacks* streams, int32_t version,
                           FkFigures figures);
void FkCffWriteFree(FkCffWriter* writer);
int FkCffWriteBeginSet(FkCffWriter* writer, uint32_t flags);
// The map, when given, must stay valid until the font ends.
int FkCffWriteBeginFont(FkCffWriter* writer, FkCffGlyphMap* map);
// 1 when a font DICT of top has the FontName of one in the current font but differs from it.
int FkCffWriteCheckFontDicts(FkCffWriter* writer, const FkTopDict* top);
// Adds top's font DICTs to the current font; map[i] gets the writer's number of FD i, or -1.
int FkCffWriteAddFontDicts(FkCffWriter* writer, const FkTopDict* top, int32_t* map);
// Completes the current font from top; null drops it.
int FkCffWriteEndFont(FkCffWriter* writer, const FkTopDict* top);
// Writes the set to the destination stream (11).
int FkCffWriteEndSet(FkCffWriter* writer);
int FkCffWriteStatus(FkCffWriter* writer);
const char* FkCffWriteErrorString(int code);

// The writer's glyph procedures, with null contexts: a client copies it and puts the writer in
// the direct context.
extern const FkGlyphCallbacks FkCffWriteGlyphCallbacks;

// The SID of a text in the set being written: standard, or custom and new; 65535 for none.
int32_t FkCffWriteSid(FkCffWriter* writer, const char* text);

}  // namespace zolf
