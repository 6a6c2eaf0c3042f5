// A document font as a standalone web font: its glyphs, as the font server draws them, written as
// an unhinted OpenType font with CFF outlines, characters mapped through the font's Unicode, and
// wrapped as WOFF 1.0.
#pragma once

#include <optional>

#include "fonts/font.h"
#include "runtime/bytes.h"
#include "zolf/file.h"
#include "zolf/stream.h"

namespace zolf {

// The WOFF file; nullopt when the font server has no outlines for the font. Realizes it.
std::optional<Bytes> PDFontMakeWebFont(PDFont font);

// Writes the web font into the file and reopens it for reading. A font without outlines writes
// nothing; false when the file cannot be written (the file is then closed).
bool PDFontWriteOpenType(PDFont font, KSFile file);

// A read stream over the web font, the caller's to close; null when there is none.
KSStm PDFontAcquireOpenTypeStream(PDFont font);

// The WOFF 1.0 form of an sfnt file, each table compressed where that makes it smaller; empty for
// bytes that are no sfnt file.
Bytes WrapWoff(const Bytes& sfnt);

}  // namespace zolf
