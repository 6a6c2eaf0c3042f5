// Streams a font's embedded program to a client, in the segments that its format has.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fonts/font.h"

namespace zolf {

// The segment types of the PFB form of a Type 1 font.
enum FontSegmentKind : int32_t { kSegmentText = 1, kSegmentBinary = 2, kSegmentEnd = 3 };

// Each procedure may be null. An answer of false stops the work with kErrCannotExtractFont.
struct PDFontProgramProcs {
  size_t size = sizeof(PDFontProgramProcs);
  KSBool (*begin)(void* client_data) = nullptr;
  void (*end)(KSBool success, void* client_data) = nullptr;
  // Null data announces a segment of that length; its bytes follow in pieces.
  KSBool (*write)(int32_t kind, const uint8_t* data, int32_t length, void* client_data) = nullptr;
};

inline constexpr uint32_t kExtractBareCFF = 0x1;
// Where the program's /Length1, /Length2 and /Length3 cannot describe its decoded bytes, takes the
// lengths from the bytes themselves, as a reader that draws the font must.
inline constexpr uint32_t kExtractRepairLengths = 0x2;

// Streams the font's program from its descriptor; null procs only read it through. Marks the font
// as extracted. A failure is logged, marks it as failed and is raised again.
void PDFontExtractProgram(PDFont font, uint32_t flags, const PDFontProgramProcs* procs,
                          void* client_data);

// Streams a decoded program of that kind in the segments of its format: Type 1 in three (a Length3
// of 0 stands for the standard trailer), TrueType in one, and a CFF or OpenType one whole (a bare
// CFF one only with kExtractBareCFF). Calls begin and end; raises kErrCannotExtractFont.
void PDFontStreamProgram(CosStream stream, KSAtom kind, uint32_t flags, int32_t length1,
                         int32_t length2, int32_t length3, const PDFontProgramProcs* procs,
                         void* client_data);

// Passes the stream's bytes as binary pieces, each announced first. Null procs do nothing.
void PDFontStreamWhole(CosStream stream, const PDFontProgramProcs* procs, void* client_data);

// Whether the font is embedded and the font server has a font to draw it with, its own or one
// that stands in for it. Realizes it.
bool PDFontCanMakeEmbeddedInstance(PDFont font);

}  // namespace zolf
