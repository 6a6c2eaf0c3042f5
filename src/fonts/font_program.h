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

// Marks the font as extracted. A failure is logged, marks it as failed and is raised again.
void PDFontExtractProgram(PDFont font, uint32_t flags, const PDFontProgramProcs* procs,
                          void* client_data);

// Whether the font is embedded and the font server has a font to draw it with, its own or one
// that stands in for it. Realizes it.
bool PDFontCanMakeEmbeddedInstance(PDFont font);

}  // namespace zolf
